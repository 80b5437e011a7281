// Leak: the program with its target locked and the size boxes filled with the target's own client
// size (so Alt+Z changes nothing that shows); one round of all four hotkeys to let whatever is
// made once be made; then what it holds is read, the presses follow (Alt+Z, Alt+Up, Alt+Down and
// Alt+X, which hides and then shows the target, paced at 20 ms or more), and once every press's
// thread has ended it is read again. Glimvane goes through it after the thread floor
// (thread_floor.exe: a thread per press that only reads the boxes and acts), which shows what
// Wine itself keeps of such presses.

#include "figures.h"
#include "linux_view.h"
#include "presses.h"

#include <string>

namespace {
constexpr int kStep = 25;
constexpr int kFirstLevel = 255 - kStep;
constexpr DWORD kPaceMs = 20;
// Showing activates the target, and a change of focus makes Wine re-read the keyboard: the next
// press waits until that has passed.
constexpr DWORD kAfterShowMs = 100;
// One round: all four hotkeys, the opacity kept between 230 and 255, the target shown again at
// the end so that Alt+Z always finds it under the pointer.
constexpr WORD kRound[] = {'Z', VK_UP, VK_DOWN, VK_UP, VK_DOWN, 'Z', VK_UP, VK_DOWN, 'X', 'X'};

struct Holdings {
    PrivateMemory memory;
    long handles = -1;
    long gdiObjects = -1;
    long userObjects = -1;
    long windows = -1;
    int threads = 0;
};

Holdings Read(const Process& process, unsigned pid)
{
    return {ReadPrivateMemory(pid),
            HandleCount(process.handle()),
            GuiObjects(process.handle(), GR_GDIOBJECTS),
            GuiObjects(process.handle(), GR_USEROBJECTS),
            WindowCount(process.id()),
            ThreadCount(process.id())};
}

// Presses the keys of the round in turn until `presses` are done; the presses that showed the
// target and found it still hidden after the pause.
int Press(int presses, const TargetWindow& target)
{
    int notShown = 0;
    for (int i = 0; i < presses; ++i) {
        WORD key = kRound[static_cast<size_t>(i) % std::size(kRound)];
        bool showing = key == 'X' && !target.Visible();
        SendKeys({{VK_MENU, false}, {key, false}});
        Sleep(kPaceMs / 2);
        SendKeys({{key, true}, {VK_MENU, true}});
        Sleep(showing ? kAfterShowMs : kPaceMs / 2);
        if (showing && !target.Visible()) ++notShown;
    }
    return notShown;
}

void SetBoxText(HWND mainWindow, int box, int value)
{
    std::wstring text = std::to_wstring(value);
    SendMessageW(GetDlgItem(mainWindow, box), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(text.c_str()));
}

// A count of 0 or less is one the system did not give: every process holds some handles, and a
// process with a window some GDI and USER objects.
struct Growth {
    Holdings before, after;
    double tookMs = 0;
    int notShown = 0;
    std::string error;

    long long Memory() const { return after.memory.privateDirty - before.memory.privateDirty; }
};

Growth Grow(const ProgramInfo& program, int presses)
{
    Growth growth;
    HotkeySession session(program, VK_DOWN,
                          [](const TargetWindow& target) { return target.Alpha() == kFirstLevel; });
    unsigned pid = UnderWine() ? LinuxPidOf(program.exe) : 0;
    if (!session.error.empty() || pid == 0) {
        growth.error = session.error.empty() ? "only measured under Wine (/proc)"
                                             : std::string(program.label) + ": " + session.error;
        return growth;
    }
    RECT client;
    GetClientRect(session.target.get(), &client);
    // The width and height boxes: the main window's first two controls.
    SetBoxText(session.process.window(), 1, client.right);
    SetBoxText(session.process.window(), 2, client.bottom);
    Press(static_cast<int>(std::size(kRound)), session.target);
    Sleep(1000);
    growth.before = Read(session.process, pid);

    double start = NowMs();
    growth.notShown = Press(presses, session.target);
    growth.tookMs = NowMs() - start;
    double settleUntil = NowMs() + 5000;
    while (NowMs() < settleUntil && ThreadCount(session.process.id()) > growth.before.threads)
        Sleep(20);
    Sleep(1000);
    growth.after = Read(session.process, pid);
    return growth;
}

std::string Kilobytes(long long bytes)
{
    return Format("%+.1f KB", static_cast<double>(bytes) / 1024.0);
}

std::string Change(long before, long after)
{
    if (before <= 0 || after <= 0) return "not reported";
    return Format("%ld → %ld", before, after);
}
} // namespace

void MeasureLeak(const Settings& settings, Report& report)
{
    Progress(Format("leak: %d hotkey presses on each", settings.leakPresses));
    Growth floor = Grow(kThreadFloor, settings.leakPresses);
    Growth glimvane = Grow(kGlimvane, settings.leakPresses);
    for (const std::string& error : {floor.error, glimvane.error})
        if (!error.empty()) report.Note("error: leak: " + error);
    if (!glimvane.error.empty()) return;

    const Holdings &before = glimvane.before, &after = glimvane.after;
    report.Row(Format("memory after %d hotkey presses", settings.leakPresses),
               "Private_Dirty (smaps) after minus before; all four hotkeys, 20 ms or more apart",
               Kilobytes(glimvane.Memory()),
               floor.error.empty() ? Kilobytes(floor.Memory()) + " (thread floor)" : "—",
               Kilobytes(glimvane.Memory()), "≤ +64 KB",
               Verdict(before.memory.read && after.memory.read && glimvane.Memory() <= 64 * 1024));
    bool unchanged = before.handles == after.handles && before.gdiObjects == after.gdiObjects &&
                     before.userObjects == after.userObjects && before.windows == after.windows;
    bool gui = before.gdiObjects > 0 && before.userObjects > 0;
    report.Row(Format("handles, GDI and USER objects after %d presses", settings.leakPresses),
               "handles (GetProcessHandleCount, else the system's handle list), GetGuiResources, "
               "windows of the process; before → after",
               Format("handles %s, GDI %s, USER %s, windows %s",
                      Change(before.handles, after.handles).c_str(),
                      Change(before.gdiObjects, after.gdiObjects).c_str(),
                      Change(before.userObjects, after.userObjects).c_str(),
                      Change(before.windows, after.windows).c_str()),
               "—", unchanged ? "unchanged" : "changed", "unchanged",
               before.handles > 0
                   ? Verdict(unchanged) + std::string(gui ? "" : " (GDI, USER: not reported)")
                   : "not measurable here");
    for (const Growth* growth : {&glimvane, &floor}) {
        if (!growth->error.empty()) continue;
        report.Note(Format(
            "leak, %s: Private_Dirty %s before, %s after; [heap] + anonymous %s; %d presses took "
            "%.0f s; threads %d before, %d after; handles %s; shows that left the target hidden: "
            "%d",
            growth == &glimvane ? "Glimvane" : "thread floor",
            Megabytes(static_cast<double>(growth->before.memory.privateDirty)).c_str(),
            Megabytes(static_cast<double>(growth->after.memory.privateDirty)).c_str(),
            Kilobytes(growth->after.memory.heapAndAnonymous -
                      growth->before.memory.heapAndAnonymous)
                .c_str(),
            settings.leakPresses, growth->tookMs / 1000.0, growth->before.threads,
            growth->after.threads, Change(growth->before.handles, growth->after.handles).c_str(),
            growth->notShown));
    }
}
