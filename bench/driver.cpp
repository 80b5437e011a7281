// Measures glimvane.exe side by side with stand-ins built in the same run and prints one
// Markdown table: the figures, each taken in the file named after it (figures.h), then notes.
// Progress goes to stderr, the table to stdout.

#include "figures.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
struct Figure {
    const char* name;
    void (*measure)(const Settings&, Report&);
};

// In the order they run and are printed.
constexpr Figure kFigures[] = {
    {"start-up", MeasureStartUp}, {"memory", MeasureMemoryWhileIdle},
    {"idle", MeasureIdleCpu},     {"opacity", MeasureOpacityLatency},
    {"hide", MeasureHideLatency}, {"burst", MeasureBurst},
    {"leak", MeasureLeak},
};

void PrintUsage()
{
    std::fprintf(stderr,
                 "driver.exe [--quick] [--only NAME[,NAME...]] [--start-runs N] [--memory-seconds "
                 "N] [--idle-seconds N] [--presses N] [--hide-presses N] [--burst N] "
                 "[--leak-presses N]\nNAME: start-up memory idle opacity hide burst leak\n");
}
} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (argument == "--quick")
            settings = {3, 3, 3, 20, 10, 48, 20, 100};
        else if (argument == "--only" && i + 1 < argc)
            only = "," + std::string(argv[++i]) + ",";
        else if (argument == "--start-runs")
            settings.startRuns = next();
        else if (argument == "--memory-seconds")
            settings.memorySeconds = next();
        else if (argument == "--idle-seconds")
            settings.idleSeconds = next();
        else if (argument == "--presses")
            settings.opacityPresses = next();
        else if (argument == "--hide-presses")
            settings.hidePresses = next();
        else if (argument == "--burst")
            settings.burstPresses = next();
        else if (argument == "--leak-presses")
            settings.leakPresses = next();
        else {
            PrintUsage();
            return 2;
        }
    }
    // Sleep(1) means one millisecond only with the finer timer; Wine always has it.
    timeBeginPeriod(1);
    Report report;
    for (const Figure& figure : kFigures)
        if (only.empty() || only.find("," + std::string(figure.name) + ",") != std::string::npos)
            figure.measure(settings, report);
    report.Print();
    timeEndPeriod(1);
    return 0;
}
