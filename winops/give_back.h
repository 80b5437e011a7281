#pragma once

// Giving other programs' windows back what Glimvane changed, as its marks say (window_marks.h).

#include <windows.h>

// Gives back the windows that this instance changed, returning within the given time whatever
// the windows do: a hidden one gets its show queued, which reaches even a window that answers
// only after Glimvane is gone (and after whatever a hide still pending on it); a faded one gets
// its opacity back at once and, if it answers in time, the extended style bit Glimvane added
// taken off. What could not be finished keeps its marks, which the next start gives back.
void GiveBackOwnWindows(DWORD milliseconds);

// At start-up, before anything can mark a window: until the windows of ended instances have
// been seen to, whatever is about to mark a window waits (AwaitEndedInstancesSeenTo).
void HoldMarksForEndedInstances();
// Once the start is done: gives back every window marked by an instance that no longer runs, on
// a thread of its own, so that how many windows the desktop holds costs the start nothing.
// Windows that do not answer are waited for as long as it takes.
void GiveBackWindowsOfEndedInstances();
// Returns once every window of an ended instance has had its marks read and what can be given
// back at once given back. A window that this run claimed in between would lose its new marks
// with the old ones, and so could not be given back by this run.
void AwaitEndedInstancesSeenTo();
