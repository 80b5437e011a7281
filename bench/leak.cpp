// Leak: Glimvane with its target locked and the size boxes filled with the target's own client
// size (so Alt+Z changes nothing that shows); one round of all four hotkeys to let whatever is
// made once be made; then what it holds is read, the presses follow (Alt+Z, Alt+Up, Alt+Down and
// Alt+X, which hides and then shows the target, paced at 20 ms or more), and once every press's
// thread has ended it is read again.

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
std::string Change(long before, long after)
{
    if (before <= 0 || after <= 0) return "not reported";
    return Format("%ld → %ld", before, after);
}
} // namespace

void MeasureLeak(const Settings& settings, Report& report)
{
    Progress(Format("leak: %d hotkey presses", settings.leakPresses));
    HotkeySession session(kGlimvane, VK_DOWN,
                          [](const TargetWindow& target) { return target.Alpha() == kFirstLevel; });
    unsigned pid = UnderWine() ? LinuxPidOf(kGlimvane.exe) : 0;
    if (!session.error.empty() || pid == 0) {
        report.Note("error: leak: " + (session.error.empty() ? std::string("only measured under "
                                                                           "Wine (/proc)")
                                                             : "Glimvane: " + session.error));
        return;
    }
    RECT client;
    GetClientRect(session.target.get(), &client);
    // The width and height boxes: the main window's first two controls.
    SetBoxText(session.process.window(), 1, client.right);
    SetBoxText(session.process.window(), 2, client.bottom);
    Press(static_cast<int>(std::size(kRound)), session.target);
    Sleep(1000);
    Holdings before = Read(session.process, pid);

    double start = NowMs();
    int notShown = Press(settings.leakPresses, session.target);
    double took = NowMs() - start;
    double settleUntil = NowMs() + 5000;
    while (NowMs() < settleUntil && ThreadCount(session.process.id()) > before.threads)
        Sleep(20);
    Sleep(1000);
    Holdings after = Read(session.process, pid);

    long long grown = after.memory.privateDirty - before.memory.privateDirty;
    report.Row(Format("memory after %d hotkey presses", settings.leakPresses),
               "Private_Dirty (smaps) after minus before; all four hotkeys, 20 ms or more apart",
               Megabytes(static_cast<double>(after.memory.privateDirty)),
               Megabytes(static_cast<double>(before.memory.privateDirty)) + " (before)",
               Format("%+.1f KB", static_cast<double>(grown) / 1024.0), "≤ +64 KB",
               Verdict(before.memory.read && after.memory.read && grown <= 64 * 1024));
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
    report.Note(Format(
        "leak: %d presses took %.0f s; [heap] + anonymous %+.1f KB; threads %d before, %d after; "
        "shows that left the target hidden: %d",
        settings.leakPresses, took / 1000.0,
        static_cast<double>(after.memory.heapAndAnonymous - before.memory.heapAndAnonymous) /
            1024.0,
        before.threads, after.threads, notShown));
}
