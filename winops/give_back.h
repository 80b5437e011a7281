#pragma once

// Giving other programs' windows back what Glimvane changed, as its marks say (window_marks.h).

#include <windows.h>

// Gives back the windows that this instance changed, returning within the given time whatever
// the windows do: a hidden one gets its show queued, which reaches even a window that answers
// only after Glimvane is gone (and after whatever a hide still pending on it); a faded one gets
// its opacity back at once and, if it answers in time, the extended style bit Glimvane added
// taken off. What could not be finished keeps its marks, which the next start gives back.
void GiveBackOwnWindows(DWORD milliseconds);

// At start-up: gives back every window marked by an instance that no longer runs, without
// holding up the start; windows that do not answer are finished on a thread of their own.
void GiveBackWindowsOfEndedInstances();
