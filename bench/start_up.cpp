// Start-up: from just before CreateProcessW to the first look (every millisecond) that finds the
// program's main window visible. One start of each program is thrown away, then the programs
// take turns, the order rotating each run so that any drift of the machine falls on all of them.

#include "figures.h"
#include "programs.h"

#include <optional>
#include <vector>

namespace {
// Glimvane, the empty window it is weighed against, and the empty window with Glimvane's
// visual styles and Chinese text, which shows what those cost Wine alone.
const ProgramInfo* const kStarted[] = {&kGlimvane, &kBaseline, &kStyled};

std::optional<double> StartOnce(const ProgramInfo& program, int& failures)
{
    Process process(program);
    if (!process.WaitForVisibleWindow()) {
        ++failures;
        return std::nullopt;
    }
    double took = process.visibleAt() - process.startedAt();
    // Lets the program finish its start-up before the end request, as a user would.
    Sleep(100);
    if (process.End() != 0) ++failures;
    return took;
}
} // namespace

void MeasureStartUp(const Settings& settings, Report& report)
{
    Progress(Format("start-up: %d runs of each", settings.startRuns));
    SetCursorPos(kRestingPointer.x, kRestingPointer.y);
    constexpr size_t kCount = std::size(kStarted);
    std::vector<double> times[kCount];
    int failures = 0;
    // The first start of each program also reads it from disk.
    for (const ProgramInfo* program : kStarted)
        StartOnce(*program, failures);
    failures = 0;
    for (int run = 0; run < settings.startRuns; ++run) {
        for (size_t turn = 0; turn < kCount; ++turn) {
            size_t which = (static_cast<size_t>(run) + turn) % kCount;
            Sleep(150);
            if (std::optional<double> took = StartOnce(*kStarted[which], failures))
                times[which].push_back(*took);
        }
    }

    const std::vector<double>&glimvane = times[0], &baseline = times[1], &styled = times[2];
    double medianG = Median(glimvane), medianB = Median(baseline), medianS = Median(styled);
    double ratio = medianB > 0 ? medianG / medianB : 0;
    report.Row("start-up",
               Format("CreateProcess to main window visible, median of %zu / %zu runs",
                      glimvane.size(), baseline.size()),
               Milliseconds(medianG), Milliseconds(medianB) + " (empty window)",
               Format("%.2f×", ratio), "≤ 1.2×", Verdict(!glimvane.empty() && ratio <= 1.2));
    report.Note(Format(
        "start-up, what Wine alone takes for Glimvane's visual styles and Chinese text: the "
        "empty window with both (styled window) %s, %.2f× the empty window; Glimvane %.2f× the "
        "styled window",
        Milliseconds(medianS).c_str(), medianB > 0 ? medianS / medianB : 0,
        medianS > 0 ? medianG / medianS : 0));
    double fastestG = Percentile(glimvane, 0), fastestB = Percentile(baseline, 0);
    report.Note(Format(
        "start-up fastest / slowest: Glimvane %s / %s, empty window %s / %s, styled window %s / "
        "%s (fastest to fastest %.2f×); %d runs failed or did not end with code 0",
        Milliseconds(fastestG).c_str(), Milliseconds(Percentile(glimvane, 100)).c_str(),
        Milliseconds(fastestB).c_str(), Milliseconds(Percentile(baseline, 100)).c_str(),
        Milliseconds(Percentile(styled, 0)).c_str(), Milliseconds(Percentile(styled, 100)).c_str(),
        fastestB > 0 ? fastestG / fastestB : 0, failures));
}
