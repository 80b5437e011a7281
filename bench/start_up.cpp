// Start-up: from just before CreateProcessW to the first look (every millisecond) that finds the
// program's main window visible, and for Glimvane also to the first look that finds its hotkeys
// taken. Measured on the bare desktop and beside another program holding 2,000 windows
// (crowd.cpp), in blocks that take turns so that any drift of the machine falls on both. One
// start of each program is thrown away first; within a block the programs take turns, the order
// rotating each run.

#include "figures.h"
#include "programs.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// Glimvane, the empty window it is weighed against, and the empty window with Glimvane's
// visual styles and Chinese text, which shows what those cost Wine alone.
const ProgramInfo* const kStarted[] = {&kGlimvane, &kBaseline, &kStyled};
constexpr size_t kCount = std::size(kStarted);
// Beside the crowd: Glimvane, and the empty window for what the crowd costs Wine alone.
constexpr size_t kCountBesideCrowd = 2;
// How often the crowd comes and goes in a run.
constexpr int kBlocks = 3;
// After the window shows, how long hotkeys not yet taken are waited for before the run counts as
// one whose registration met the look (below).
constexpr double kHotkeyGrace = 500;

struct Times {
    std::vector<double> visible, hotkeys;
};

// Whether another program holds Alt+Down, the last of Glimvane's four hotkeys to be registered.
// The look holds the combination for a moment when it is free: a registration of Glimvane's
// that falls in that moment fails, so such a run never shows it taken, and its hotkey time is
// left out (counted in the notes).
bool HotkeysTaken()
{
    constexpr int kLook = 0xB0B;
    if (!RegisterHotKey(nullptr, kLook, MOD_ALT, VK_DOWN)) return true;
    UnregisterHotKey(nullptr, kLook);
    return false;
}

struct Counts {
    int failures = 0;
    int hotkeysMissed = 0;
};

void StartOnce(const ProgramInfo& program, Times& times, Counts& counts)
{
    Process process(program);
    // Every program gets the same looks, so that they cost each start alike.
    double hotkeysAt = 0;
    bool visible = false;
    double deadline = NowMs() + 10000;
    while (NowMs() < deadline) {
        if (hotkeysAt == 0 && HotkeysTaken()) hotkeysAt = NowMs();
        if (!visible) visible = process.LookForVisibleWindow();
        if (visible && (&program != &kGlimvane || hotkeysAt != 0 ||
                        NowMs() > process.visibleAt() + kHotkeyGrace))
            break;
        if (process.handle() == nullptr ||
            WaitForSingleObject(process.handle(), 1) == WAIT_OBJECT_0)
            break;
    }
    if (!visible) {
        ++counts.failures;
        return;
    }
    times.visible.push_back(process.visibleAt() - process.startedAt());
    if (&program == &kGlimvane) {
        if (hotkeysAt != 0)
            times.hotkeys.push_back(hotkeysAt - process.startedAt());
        else
            ++counts.hotkeysMissed;
    }
    // Lets the program finish its start-up before the end request, as a user would.
    Sleep(100);
    if (process.End() != 0) ++counts.failures;
}

void RunBlock(const ProgramInfo* const* programs, size_t count, int runs, Times* times,
              Counts& counts)
{
    for (int run = 0; run < runs; ++run) {
        for (size_t turn = 0; turn < count; ++turn) {
            size_t which = (static_cast<size_t>(run) + turn) % count;
            Sleep(150);
            StartOnce(*programs[which], times[which], counts);
        }
    }
}

// The other program's 2,000 windows, from when they are all made until it is ended.
class Crowd {
  public:
    Crowd() : program_(L"crowd.exe", L"", false)
    {
        double start = NowMs();
        ready_ = program_.FindWindowOf(L"GlimvaneCrowd", L"Crowd", 60000);
        madeIn_ = NowMs() - start;
        if (ready_ != nullptr) windows_ = WindowCount(program_.id());
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;
    ~Crowd()
    {
        if (ready_ != nullptr) PostMessageW(ready_, WM_COMMAND, kExitCommand, 0);
        program_.WaitForExit(10000);
    }

    bool ready() const { return ready_ != nullptr; }
    long windows() const { return windows_; }
    double madeIn() const { return madeIn_; }

  private:
    Program program_;
    HWND ready_ = nullptr;
    long windows_ = 0;
    double madeIn_ = 0;
};

std::string Ratio(double value, double base)
{
    return Format("%.2f×", base > 0 ? value / base : 0);
}

std::string Difference(double value, double base)
{
    return Format("%+.2f ms", value - base);
}
} // namespace

void MeasureStartUp(const Settings& settings, Report& report)
{
    int blocks = std::max(1, std::min(kBlocks, settings.startRuns));
    int runsPerBlock = std::max(1, settings.startRuns / blocks);
    Progress(Format("start-up: %d runs of each, on the bare desktop and beside 2,000 windows",
                    blocks * runsPerBlock));
    SetCursorPos(kRestingPointer.x, kRestingPointer.y);
    Times bare[kCount], crowded[kCountBesideCrowd];
    Counts counts;
    // The first start of each program also reads it from disk.
    Times thrownAway[kCount];
    RunBlock(kStarted, kCount, 1, thrownAway, counts);
    counts = {};
    long crowdWindows = 0;
    std::vector<double> crowdMadeIn;
    for (int block = 0; block < blocks; ++block) {
        RunBlock(kStarted, kCount, runsPerBlock, bare, counts);
        Crowd crowd;
        if (!crowd.ready()) {
            Progress("start-up: the crowd of windows could not be made");
            ++counts.failures;
            continue;
        }
        crowdWindows = crowd.windows();
        crowdMadeIn.push_back(crowd.madeIn());
        RunBlock(kStarted, kCountBesideCrowd, runsPerBlock, crowded, counts);
    }

    const Times &glimvane = bare[0], &baseline = bare[1], &styled = bare[2];
    double visibleG = Median(glimvane.visible), hotkeysG = Median(glimvane.hotkeys);
    double visibleB = Median(baseline.visible), visibleS = Median(styled.visible);
    double crowdedVisibleG = Median(crowded[0].visible);
    double crowdedHotkeysG = Median(crowded[0].hotkeys);
    double crowdedVisibleB = Median(crowded[1].visible);
    std::string empty = " (empty window)";
    report.Row("start-up: window visible",
               Format("CreateProcess to main window visible, median of %zu / %zu runs",
                      glimvane.visible.size(), baseline.visible.size()),
               Milliseconds(visibleG), Milliseconds(visibleB) + empty, Ratio(visibleG, visibleB),
               "≤ 1.3×", Verdict(!glimvane.visible.empty() && visibleG <= 1.3 * visibleB));
    report.Row("start-up: hotkeys ready",
               Format("CreateProcess to Alt+Down taken (RegisterHotKey fails), median of %zu "
                      "runs; the empty window's start to visible",
                      glimvane.hotkeys.size()),
               Milliseconds(hotkeysG), Milliseconds(visibleB) + empty, Ratio(hotkeysG, visibleB),
               "≤ 1.2×", Verdict(!glimvane.hotkeys.empty() && hotkeysG <= 1.2 * visibleB));
    report.Row("start-up beside 2,000 windows of another program: window visible",
               Format("as above, median of %zu runs; Glimvane on the bare desktop in the same "
                      "run",
                      crowded[0].visible.size()),
               Milliseconds(crowdedVisibleG), Milliseconds(visibleG) + " (bare desktop)",
               Difference(crowdedVisibleG, visibleG), "≤ +25 ms",
               Verdict(!crowded[0].visible.empty() && crowdedVisibleG - visibleG <= 25));
    report.Row("start-up beside 2,000 windows of another program: hotkeys ready",
               Format("as above, median of %zu runs", crowded[0].hotkeys.size()),
               Milliseconds(crowdedHotkeysG), Milliseconds(hotkeysG) + " (bare desktop)",
               Difference(crowdedHotkeysG, hotkeysG), "≤ +25 ms",
               Verdict(!crowded[0].hotkeys.empty() && crowdedHotkeysG - hotkeysG <= 25));
    report.Note(Format(
        "start-up, what Wine alone takes for Glimvane's visual styles and Chinese text: the "
        "empty window with both (styled window) %s, %.2f× the empty window; Glimvane %.2f× the "
        "styled window",
        Milliseconds(visibleS).c_str(), visibleB > 0 ? visibleS / visibleB : 0,
        visibleS > 0 ? visibleG / visibleS : 0));
    report.Note(Format(
        "start-up beside the other program's windows (%ld windows of that process counted, its "
        "own input-method window among them; made %d times, in %s median): the empty window %s "
        "(%s against the bare desktop), what they cost Wine alone",
        crowdWindows, static_cast<int>(crowdMadeIn.size()),
        Milliseconds(Median(crowdMadeIn)).c_str(), Milliseconds(crowdedVisibleB).c_str(),
        Difference(crowdedVisibleB, visibleB).c_str()));
    double fastestG = Percentile(glimvane.visible, 0), fastestB = Percentile(baseline.visible, 0);
    report.Note(Format(
        "start-up fastest / slowest to visible: Glimvane %s / %s, empty window %s / %s, styled "
        "window %s / %s (fastest to fastest %.2f×); hotkeys ready: Glimvane %s / %s; beside the "
        "windows: Glimvane %s / %s",
        Milliseconds(fastestG).c_str(), Milliseconds(Percentile(glimvane.visible, 100)).c_str(),
        Milliseconds(fastestB).c_str(), Milliseconds(Percentile(baseline.visible, 100)).c_str(),
        Milliseconds(Percentile(styled.visible, 0)).c_str(),
        Milliseconds(Percentile(styled.visible, 100)).c_str(),
        fastestB > 0 ? fastestG / fastestB : 0,
        Milliseconds(Percentile(glimvane.hotkeys, 0)).c_str(),
        Milliseconds(Percentile(glimvane.hotkeys, 100)).c_str(),
        Milliseconds(Percentile(crowded[0].visible, 0)).c_str(),
        Milliseconds(Percentile(crowded[0].visible, 100)).c_str()));
    report.Note(Format("start-up: %d runs failed or did not end with code 0; %d runs of Glimvane "
                       "left out of the hotkey figures because its registration met the look "
                       "(Alt+Down never seen taken)",
                       counts.failures, counts.hotkeysMissed));
}
