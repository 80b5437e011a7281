#pragma once

// What the soak reads off a zoo window to check it: Glimvane's marks, and how its extended
// style and layered attributes differ from what its own program gave it.

#include "tests/soak/zoo_record.h"

#include <windows.h>

#include <string>

// The names of the marks Glimvane left on the window ("Glimvane.…" properties), space-separated;
// empty when there are none.
std::string GlimvaneMarks(HWND window);
// The process of the Glimvane that marked the window; 0 when none did.
DWORD MarkingProcess(HWND window);
// How the extended style `now` differs from the window's own, as "+WS_EX_LAYERED
// -WS_EX_TOOLWINDOW"; empty when it does not.
std::string ExStyleDifference(DWORD own, DWORD now);
// How the window's layered attributes differ from those its own program set; empty when they
// do not, or when its program set none.
std::string LayeredDifference(HWND window, const zoo::WindowRecord& own);
