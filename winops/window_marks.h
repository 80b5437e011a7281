#pragma once

// What Glimvane changes in another program's window is written on that window itself, as
// window properties, so that it can be given back by this run's end, by a crash, or by the next
// run when this one was killed: nothing of it lives only in Glimvane's memory.

#include <windows.h>

// The properties, by name; each is a global atom, the same in every process.
namespace window_mark {
inline constexpr wchar_t kState[] = L"Glimvane.State";         // which changes, see below
inline constexpr wchar_t kExStyle[] = L"Glimvane.ExStyle";     // the window's own extended style
inline constexpr wchar_t kLayering[] = L"Glimvane.Layering";   // its colour key | alpha << 24
inline constexpr wchar_t kProcess[] = L"Glimvane.Process";     // the instance that changed it:
inline constexpr wchar_t kStartLow[] = L"Glimvane.StartLow";   // its process id and the time its
inline constexpr wchar_t kStartHigh[] = L"Glimvane.StartHigh"; // process started
inline constexpr const wchar_t* kAll[] = {kState,   kExStyle,  kLayering,
                                          kProcess, kStartLow, kStartHigh};
} // namespace window_mark

// Called before the window is hidden, so that even a run killed while it waits for the window
// leaves the mark behind.
void MarkHidden(HWND window);
// The window is shown again: a later hide by its own program is none of Glimvane's business.
void ClearHiddenMark(HWND window);
// Saves the window's own extended style and layered attributes before its look is first changed.
// A window already marked keeps what was saved first.
void SaveLookOnce(HWND window);

// Gives back the windows that this instance changed: each hidden one is shown without being
// activated, each faded one gets its own extended style and layered attributes, and the marks
// go. Never waits on a window that does not answer longer than the time allowed in all: such a
// window gets its show queued and its opacity back at once, and keeps the marks of its style,
// which the next start gives back.
void GiveBackOwnWindows(DWORD milliseconds);

// At start-up: gives back every window marked by an instance that no longer runs, without
// holding up the start; windows that do not answer are finished on a thread of their own.
void GiveBackWindowsOfEndedInstances();
