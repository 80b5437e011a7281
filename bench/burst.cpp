// Burst: after the locking press, Alt is held and the presses follow at the pace (down, half a
// pace, up), in runs of eight Alt+Down and eight Alt+Up, so that the level stays within 30..230
// and ends on the same level in whatever order the presses are handled. Once the program has
// settled, one slow Alt+Down must give one step less; every step away is a lost one. The floor
// goes through the same, as a check on the harness. A second thread samples the measured
// process's thread count about every 5 ms.

#include "figures.h"
#include "presses.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kStep = 25;
constexpr int kFirstLevel = 255 - kStep;

struct BurstResult {
    int impliedLevel = 0;     // after the burst, had no step been lost
    int shownAfterBurst = -1; // what the window shows once the burst has been handled
    int afterSlowPress = -1;
    int lostSteps = 0;
    int threadsBefore = 0;
    int peakThreads = 0;
    int threadSamples = 0;
    double burstMs = 0;
    std::string error;
};

BurstResult Burst(const ProgramInfo& program, const Settings& settings)
{
    BurstResult result;
    HotkeySession session(program, VK_DOWN,
                          [](const TargetWindow& target) { return target.Alpha() == kFirstLevel; });
    if (!session.error.empty()) {
        result.error = std::string(program.label) + ": " + session.error;
        return result;
    }
    std::vector<WORD> keys;
    for (int i = 0; i < settings.burstPresses; ++i)
        keys.push_back(static_cast<WORD>((i / 8) % 2 == 0 ? VK_DOWN : VK_UP));
    int level = kFirstLevel;
    for (WORD key : keys)
        level = std::clamp(level + (key == VK_DOWN ? -kStep : kStep), 0, 255);
    result.impliedLevel = level;

    result.threadsBefore = ThreadCount(session.process.id());
    ThreadSampler sampler(session.process.id());
    // Alt held through the burst, as a user sweeping the opacity holds it.
    double pace = settings.burstPaceMs;
    SendKeys({{VK_MENU, false}});
    double start = NowMs() + pace;
    for (size_t i = 0; i < keys.size(); ++i) {
        double at = start + pace * static_cast<double>(i);
        SleepUntil(at);
        SendKeys({{keys[i], false}});
        SleepUntil(at + pace / 2);
        SendKeys({{keys[i], true}});
    }
    SleepUntil(start + pace * static_cast<double>(keys.size()));
    SendKeys({{VK_MENU, true}});
    result.burstMs = NowMs() - start;
    // Whatever is still in flight finishes before the level is read.
    double settleUntil = NowMs() + 3000;
    while (NowMs() < settleUntil && ThreadCount(session.process.id()) > result.threadsBefore)
        Sleep(20);
    Sleep(300);
    sampler.Stop();
    result.peakThreads = sampler.peak();
    result.threadSamples = sampler.samples();
    result.shownAfterBurst = session.target.Alpha();

    Sleep(100);
    SlowPress(VK_DOWN);
    result.afterSlowPress = session.target.Alpha();
    int expected = std::max(0, level - kStep);
    result.lostSteps =
        result.afterSlowPress < 0 ? -1 : std::abs(result.afterSlowPress - expected) / kStep;
    return result;
}
} // namespace

void MeasureBurst(const Settings& settings, Report& report)
{
    Progress(Format("burst: %d presses %d ms apart on each", settings.burstPresses,
                    settings.burstPaceMs));
    BurstResult floor = Burst(kFloor, settings);
    BurstResult glimvane = Burst(kGlimvane, settings);
    for (const std::string& error : {floor.error, glimvane.error})
        if (!error.empty()) report.Note("error: burst: " + error);

    report.Row("burst: steps lost",
               Format("%d presses %d ms apart, Alt held; one slow press after",
                      settings.burstPresses, settings.burstPaceMs),
               Format("%d (alpha %d, expected %d)", glimvane.lostSteps, glimvane.afterSlowPress,
                      std::max(0, glimvane.impliedLevel - kStep)),
               Format("%d (floor)", floor.lostSteps), Format("%d", glimvane.lostSteps), "0",
               Verdict(glimvane.error.empty() && glimvane.lostSteps == 0));
    report.Row("burst: peak threads",
               Format("Toolhelp32 snapshot every ~5 ms, %d samples", glimvane.threadSamples),
               Format("%d (%d before)", glimvane.peakThreads, glimvane.threadsBefore),
               Format("%d (floor)", floor.peakThreads), Format("%d", glimvane.peakThreads),
               "reported", "—");
    for (const BurstResult* burst : {&glimvane, &floor})
        report.Note(Format("burst, %s: took %.0f ms; alpha shown after it %d (implied level %d); "
                           "after the slow Alt+Down %d",
                           burst == &glimvane ? "Glimvane" : "floor", burst->burstMs,
                           burst->shownAfterBurst, burst->impliedLevel, burst->afterSlowPress));
}
