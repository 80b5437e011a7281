// Alt+X latency: the driver's own target window is locked (and hidden) by a first Alt+X; then
// each press is one SendInput of Alt down + X down, timed from just before that call to the first
// IsWindowVisible that reads the new state, showing and hiding in turn. Timed on the hide floor
// (hide_floor.exe, which hides and shows the target straight from WM_HOTKEY), on the thread floor
// (thread_floor.exe: a thread of its own per press that reads the target box, then hides or
// shows) and on Glimvane, in two rounds each, taking turns.

#include "figures.h"
#include "presses.h"

namespace {
// Showing activates the target, and a change of focus makes Wine re-read the keyboard: the next
// press waits until that has passed.
constexpr DWORD kSettleMs = 100;

struct Latencies {
    std::vector<double> shows, hides;
    int timeouts = 0;
    std::string error;
};

void MeasureRound(const ProgramInfo& program, int presses, Latencies& result)
{
    HotkeySession session(program, 'X',
                          [](const TargetWindow& target) { return !target.Visible(); });
    if (!session.error.empty()) {
        result.error = std::string(program.label) + ": " + session.error;
        return;
    }
    Sleep(kSettleMs);
    for (int press = 0; press < presses; ++press) {
        bool show = !session.target.Visible();
        std::optional<double> latency = TimedPress(
            'X', [&] { return session.target.Visible() == show; }, 1000, kPollMicroseconds);
        if (!latency) {
            if (!CarryOnAfterTimeout(program, session.target, result.timeouts, result.error))
                return;
            continue;
        }
        (show ? result.shows : result.hides).push_back(*latency);
        Sleep(kSettleMs);
    }
}

std::vector<double> Both(const Latencies& latencies)
{
    std::vector<double> both = latencies.shows;
    both.insert(both.end(), latencies.hides.begin(), latencies.hides.end());
    return both;
}
} // namespace

void MeasureHideLatency(const Settings& settings, Report& report)
{
    Progress(Format("Alt+X latency: %d presses on each, in two rounds", settings.hidePresses));
    Latencies floor, threads, glimvane;
    TakeTurns({&kHideFloor, &kThreadFloor, &kGlimvane}, settings.hidePresses,
              [&](const ProgramInfo& program, int presses) {
                  MeasureRound(program, presses,
                               &program == &kHideFloor     ? floor
                               : &program == &kThreadFloor ? threads
                                                           : glimvane);
              });
    for (const std::string& error : {floor.error, threads.error, glimvane.error})
        if (!error.empty()) report.Note("error: Alt+X latency: " + error);

    std::vector<double> bothG = Both(glimvane), bothF = Both(floor);
    double p50G = Percentile(bothG, 50), p50F = Percentile(bothF, 50);
    double ratio = p50F > 0 ? p50G / p50F : 0;
    report.Row("Alt+X hide and show p50",
               Format("SendInput of Alt+X to IsWindowVisible changed, %zu / %zu presses",
                      bothG.size(), bothF.size()),
               Milliseconds(p50G), Milliseconds(p50F) + " (hide floor)", Format("%.2f×", ratio),
               "≤ 2×", Verdict(!bothG.empty() && !bothF.empty() && ratio <= 2.0));
    std::vector<double> bothT = Both(threads);
    report.Note(Format("Alt+X on the thread floor (a thread per press that reads the target box, "
                       "then hides or shows): p50 %s, %.2f× the hide floor; Glimvane %.2f× the "
                       "thread floor",
                       Milliseconds(Percentile(bothT, 50)).c_str(),
                       p50F > 0 ? Percentile(bothT, 50) / p50F : 0,
                       Percentile(bothT, 50) > 0 ? p50G / Percentile(bothT, 50) : 0));
    report.Note(Format(
        "Alt+X p50 / p99, hiding: Glimvane %s / %s, hide floor %s / %s; showing: Glimvane %s / "
        "%s, hide floor %s / %s; presses that got no answer within 1 s: Glimvane %d, hide floor "
        "%d",
        Milliseconds(Percentile(glimvane.hides, 50)).c_str(),
        Milliseconds(Percentile(glimvane.hides, 99)).c_str(),
        Milliseconds(Percentile(floor.hides, 50)).c_str(),
        Milliseconds(Percentile(floor.hides, 99)).c_str(),
        Milliseconds(Percentile(glimvane.shows, 50)).c_str(),
        Milliseconds(Percentile(glimvane.shows, 99)).c_str(),
        Milliseconds(Percentile(floor.shows, 50)).c_str(),
        Milliseconds(Percentile(floor.shows, 99)).c_str(), glimvane.timeouts, floor.timeouts));
}
