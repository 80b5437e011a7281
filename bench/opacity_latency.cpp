// Opacity hotkey latency: the driver's own target window is locked by a first Alt+Down; then
// each press is one SendInput of Alt down + Down (or Up) down, timed from just before that call
// to the first GetLayeredWindowAttributes that reads the new alpha. The level sweeps 230 -> 5 ->
// 230 so that no press meets the clamp at 0 or 255. Alt+Down presses are timed on the floor
// (floor_hotkey.exe, which sets the alpha straight from WM_HOTKEY), on the thread floor
// (thread_floor.exe: a thread of its own per press that reads the target box, then sets the
// alpha; the least Glimvane's rules allow) and on Glimvane, in two rounds each, taking turns.
// Alt+Up presses are timed too and given in a note.

#include "figures.h"
#include "presses.h"

namespace {
constexpr int kStep = 25;
constexpr int kFirstLevel = 255 - kStep;
constexpr int kLowestSwept = 5;
constexpr int kHighestSwept = kFirstLevel;

struct Latencies {
    std::vector<double> down, up;
    int timeouts = 0;
    std::string error;
};

void MeasureRound(const ProgramInfo& program, int downPresses, Latencies& result)
{
    HotkeySession session(program, VK_DOWN,
                          [](const TargetWindow& target) { return target.Alpha() == kFirstLevel; });
    if (!session.error.empty()) {
        result.error = std::string(program.label) + ": " + session.error;
        return;
    }
    int level = kFirstLevel;
    bool goingDown = true;
    int downs = 0;
    while (downs < downPresses) {
        if (level <= kLowestSwept) goingDown = false;
        if (level >= kHighestSwept) goingDown = true;
        int expected = level + (goingDown ? -kStep : kStep);
        WORD key = static_cast<WORD>(goingDown ? VK_DOWN : VK_UP);
        std::optional<double> latency = TimedPress(
            key, [&] { return session.target.Alpha() == expected; }, 1000, kPollMicroseconds);
        if (goingDown) ++downs;
        if (!latency) {
            if (!CarryOnAfterTimeout(program, session.target, result.timeouts, result.error))
                return;
            // Carries on from whatever level the window shows now.
            int now = session.target.Alpha();
            level = now < 0 ? 255 : now;
            continue;
        }
        (goingDown ? result.down : result.up).push_back(*latency);
        level = expected;
        // Lets the press's own work finish, as between two separate presses by a user.
        Sleep(15);
    }
}
} // namespace

void MeasureOpacityLatency(const Settings& settings, Report& report)
{
    Progress(Format("opacity hotkey latency: %d Alt+Down presses on each, in two rounds",
                    settings.opacityPresses));
    Latencies floor, threads, glimvane;
    TakeTurns({&kFloor, &kThreadFloor, &kGlimvane}, settings.opacityPresses,
              [&](const ProgramInfo& program, int presses) {
                  MeasureRound(program, presses,
                               &program == &kFloor         ? floor
                               : &program == &kThreadFloor ? threads
                                                           : glimvane);
              });
    for (const std::string& error : {floor.error, threads.error, glimvane.error})
        if (!error.empty()) report.Note("error: opacity latency: " + error);

    bool measured = !glimvane.down.empty() && !floor.down.empty();
    double p50G = Percentile(glimvane.down, 50), p50F = Percentile(floor.down, 50);
    double p99G = Percentile(glimvane.down, 99), p99F = Percentile(floor.down, 99);
    double p50Ratio = p50F > 0 ? p50G / p50F : 0, p99Ratio = p99F > 0 ? p99G / p99F : 0;
    report.Row("opacity hotkey p50",
               Format("SendInput of Alt+Down to new alpha read, %zu / %zu presses",
                      glimvane.down.size(), floor.down.size()),
               Milliseconds(p50G), Milliseconds(p50F) + " (floor_hotkey)",
               Format("%.2f×", p50Ratio), "≤ 2×", Verdict(measured && p50Ratio <= 2.0));
    report.Row("opacity hotkey p99", "same presses", Milliseconds(p99G),
               Milliseconds(p99F) + " (floor_hotkey)", Format("%.2f×", p99Ratio), "≤ 3×",
               Verdict(measured && p99Ratio <= 3.0));
    report.Note(
        Format("opacity hotkey on the thread floor (a thread per press that reads the "
               "target box, then sets the alpha): p50 %s (%.2f× the floor), p99 %s (%.2f×); "
               "Glimvane is %.2f× and %.2f× the thread floor",
               Milliseconds(Percentile(threads.down, 50)).c_str(),
               p50F > 0 ? Percentile(threads.down, 50) / p50F : 0,
               Milliseconds(Percentile(threads.down, 99)).c_str(),
               p99F > 0 ? Percentile(threads.down, 99) / p99F : 0,
               Percentile(threads.down, 50) > 0 ? p50G / Percentile(threads.down, 50) : 0,
               Percentile(threads.down, 99) > 0 ? p99G / Percentile(threads.down, 99) : 0));
    report.Note(Format(
        "Alt+Up latency p50 / p99: Glimvane %s / %s (%zu presses), floor %s / %s (%zu); "
        "Alt+Down max: Glimvane %s, floor %s; presses that got no answer within 1 s: Glimvane "
        "%d, floor %d; alpha polled every %.0f µs; one thread started and joined in the driver "
        "takes %s (median of 30)",
        Milliseconds(Percentile(glimvane.up, 50)).c_str(),
        Milliseconds(Percentile(glimvane.up, 99)).c_str(), glimvane.up.size(),
        Milliseconds(Percentile(floor.up, 50)).c_str(),
        Milliseconds(Percentile(floor.up, 99)).c_str(), floor.up.size(),
        Milliseconds(Percentile(glimvane.down, 100)).c_str(),
        Milliseconds(Percentile(floor.down, 100)).c_str(), glimvane.timeouts, floor.timeouts,
        kPollMicroseconds, Milliseconds(ThreadRoundTripMs()).c_str()));
}
