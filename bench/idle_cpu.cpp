// Idle CPU: three periods with Glimvane and the empty window open and nothing happening, first with
// Glimvane's window in front (as after it starts: the keyboard focus is in its first edit box),
// then with the empty window in front, then with the empty window in front and a window of
// another program hidden by Glimvane's Alt+X, which it watches for a show by anyone else. Under
// Wine the figure is the time the Linux threads of the process spent on a processor (schedstat, to
// the nanosecond), with the count of context switches as wake-ups; elsewhere it is GetProcessTimes.

#include "figures.h"
#include "linux_view.h"
#include "presses.h"
#include "programs.h"

namespace {
// What one program used over one idle period.
struct IdleUse {
    double processTimesMs = -1; // GetProcessTimes
    LinuxCounters linuxView;    // differences over the period

    // GetProcessTimes of another process does not advance under Wine while it runs, so the Linux
    // run time takes its place when there is one.
    double CpuMs() const { return linuxView.runMs >= 0 ? linuxView.runMs : processTimesMs; }
};

class IdleMeter {
  public:
    IdleMeter(HANDLE process, unsigned linuxPid)
        : process_(process), linuxPid_(linuxPid), processTimes_(CpuMs(process)),
          linuxStart_(ReadLinuxCounters(linuxPid))
    {
    }

    IdleUse Read() const
    {
        IdleUse use;
        use.processTimesMs = CpuMs(process_) - processTimes_;
        use.linuxView = ReadLinuxCounters(linuxPid_);
        if (linuxPid_ != 0) {
            use.linuxView.cpuMs -= linuxStart_.cpuMs;
            use.linuxView.runMs -= linuxStart_.runMs;
            use.linuxView.wakeups -= linuxStart_.wakeups;
        }
        return use;
    }

  private:
    HANDLE process_;
    unsigned linuxPid_;
    double processTimes_;
    LinuxCounters linuxStart_;
};

struct Period {
    IdleUse glimvane, baseline;
    bool inFront = false; // the window meant to be in front was
};

Period IdlePeriod(const Process& glimvane, const Process& baseline, const Process& front,
                  int seconds)
{
    Period period;
    SetForegroundWindow(front.window());
    Sleep(1000);
    period.inFront = GetForegroundWindow() == front.window();
    bool wine = UnderWine();
    IdleMeter glimvaneMeter(glimvane.handle(), wine ? LinuxPidOf(kGlimvane.exe) : 0);
    IdleMeter baselineMeter(baseline.handle(), wine ? LinuxPidOf(kBaseline.exe) : 0);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    period.glimvane = glimvaneMeter.Read();
    period.baseline = baselineMeter.Read();
    return period;
}

std::string CaretClass(HWND window)
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui) ||
        gui.hwndCaret == nullptr)
        return {};
    wchar_t className[64] = {};
    GetClassNameW(gui.hwndCaret, className, 64);
    return Utf8(className);
}
} // namespace

void MeasureIdleCpu(const Settings& settings, Report& report)
{
    Progress(Format("idle CPU: twice %d s with Glimvane and the empty window open",
                    settings.idleSeconds));
    SetCursorPos(kRestingPointer.x, kRestingPointer.y);
    Process glimvane(kGlimvane), baseline(kBaseline);
    if (!glimvane.WaitForVisibleWindow() || !baseline.WaitForVisibleWindow()) {
        report.Note("error: idle CPU: a program did not start");
        return;
    }
    Sleep(1000);
    Period first = IdlePeriod(glimvane, baseline, glimvane, settings.idleSeconds);
    std::string caret = CaretClass(glimvane.window());
    Period second = IdlePeriod(glimvane, baseline, baseline, settings.idleSeconds);
    // The window hidden is of another process than the driver's (a thread of the driver).
    TargetWindow target;
    AimAt(target);
    bool hidden = TimedPress('X', [&] { return !target.Visible(); }, 5000, 1000).has_value();
    SetCursorPos(kRestingPointer.x, kRestingPointer.y);
    Period third = IdlePeriod(glimvane, baseline, baseline, settings.idleSeconds);
    TimedPress('X', [&] { return target.Visible(); }, 5000, 1000);

    bool linux = first.glimvane.linuxView.runMs >= 0;
    const char* how =
        linux ? "run time of all its threads (Linux schedstat)" : "GetProcessTimes, kernel + user";
    auto row = [&](const char* figure, const IdleUse& use, const IdleUse& baselineUse) {
        report.Row(figure, Format("%s over %d s; wake-ups", how, settings.idleSeconds),
                   Format("%.2f ms, %lld wake-ups", use.CpuMs(), use.linuxView.wakeups),
                   Format("%.2f ms, %lld (empty window)", baselineUse.CpuMs(),
                          baselineUse.linuxView.wakeups),
                   Milliseconds(use.CpuMs()), "0", Verdict(use.CpuMs() == 0));
    };
    row("idle CPU, Glimvane in front", first.glimvane, first.baseline);
    row("idle CPU, another window in front", second.glimvane, second.baseline);
    row("idle CPU, holding a hidden window", third.glimvane, third.baseline);
    report.Note(Format(
        "idle holding a hidden window: the window %s hidden. Where the show-event hook delivers "
        "other processes' events (Windows) nothing is looked at on a timer; Wine delivers none, "
        "so Glimvane looks at the window 4 times a second there, and that is what this row shows "
        "under Wine",
        hidden ? "was" : "was NOT"));
    report.Note(Format(
        "idle: Glimvane's window %s in front for the first period (%s) and the empty window %s "
        "for the second; GetProcessTimes of Glimvane from here over the two periods: %.1f and "
        "%.1f ms; CPU in 10 ms ticks (Linux stat): %.0f and %.0f ms",
        first.inFront ? "was" : "was NOT",
        caret.empty() ? "no caret" : ("caret in a control of class " + caret).c_str(),
        second.inFront ? "was" : "was NOT", first.glimvane.processTimesMs,
        second.glimvane.processTimesMs, first.glimvane.linuxView.cpuMs,
        second.glimvane.linuxView.cpuMs));
}
