#pragma once

// The figures of bench/run.sh, each measured in the file named after it, side by side with the
// stand-ins it is weighed against, and added to the report with its target and verdict. The
// size of glimvane.exe is taken apart from the driver, by size.sh.

#include "measuring.h"

struct Settings {
    int startRuns = 15;
    int memorySeconds = 10;
    int idleSeconds = 30;
    int opacityPresses = 200;
    int hidePresses = 100;
    int burstPresses = 500;
    int burstPaceMs = 20;
    int leakPresses = 1000;
};

void MeasureStartUp(const Settings& settings, Report& report);         // start_up.cpp
void MeasureMemoryWhileIdle(const Settings& settings, Report& report); // memory_while_idle.cpp
void MeasureIdleCpu(const Settings& settings, Report& report);         // idle_cpu.cpp
void MeasureOpacityLatency(const Settings& settings, Report& report);  // opacity_latency.cpp
void MeasureHideLatency(const Settings& settings, Report& report);     // hide_latency.cpp
void MeasureBurst(const Settings& settings, Report& report);           // burst.cpp
void MeasureLeak(const Settings& settings, Report& report);            // leak.cpp
