#pragma once

// What Glimvane changes in another program's window is written on that window itself, as
// window properties, so that it can be given back by this run's end, by a crash, or by the next
// run when this one was killed: nothing of it lives only in Glimvane's memory.

#include <windows.h>

#include <cstdint>

// The properties. They are always set, read and removed by name: Windows counts a reference to
// a property's global atom for each one set by name and releases it when it is removed by name
// (or its window destroyed), but counts nothing for one set by atom. Mixing the two would let the
// atoms leave the table while marks still use them.
namespace window_mark {
inline constexpr wchar_t kState[] = L"Glimvane.State";         // which changes, see below
inline constexpr wchar_t kExStyle[] = L"Glimvane.ExStyle";     // the window's own extended style
inline constexpr wchar_t kLayering[] = L"Glimvane.Layering";   // its colour key | alpha << 24
inline constexpr wchar_t kFade[] = L"Glimvane.Fade";           // what Glimvane set, the same way
inline constexpr wchar_t kHiddenAt[] = L"Glimvane.HiddenAt";   // tick count of Glimvane's hide
inline constexpr wchar_t kProcess[] = L"Glimvane.Process";     // the instance that changed it:
inline constexpr wchar_t kStartLow[] = L"Glimvane.StartLow";   // its process id and the time its
inline constexpr wchar_t kStartHigh[] = L"Glimvane.StartHigh"; // process started
inline constexpr const wchar_t* kAll[] = {kState,    kExStyle, kLayering, kFade,
                                          kHiddenAt, kProcess, kStartLow, kStartHigh};
} // namespace window_mark

// The calls that reach the properties. Tests put a model of Windows' atom bookkeeping here.
struct PropertyCalls {
    BOOL(WINAPI* set)(HWND, LPCWSTR, HANDLE);
    HANDLE(WINAPI* get)(HWND, LPCWSTR);
    HANDLE(WINAPI* remove)(HWND, LPCWSTR);
};
void SetPropertyCalls(const PropertyCalls& calls);
PropertyCalls SystemPropertyCalls();

// Whether the window takes Glimvane's marks: Windows refuses them, as every other change, on a
// window of a process at a higher integrity level (an administrator's), with ERROR_ACCESS_DENIED.
// Such a window cannot be changed, nor given back.
bool TakesMarks(HWND window);

// Called before the window is hidden, so that even a run killed while it waits for the window
// leaves the mark behind; HideDone once the hide has been carried out.
void MarkHidden(HWND window);
void HideDone(HWND window);
// The window is shown again: a later hide by its own program is none of Glimvane's business.
void ClearHiddenMark(HWND window);
// Anyone showed the window at the given tick count: a show after Glimvane's hide ends its claim.
void NoteShown(HWND window, DWORD when);
// Who tells of those shows: show_watch.h.

// Saves the window's own extended style and layered attributes before its look is first changed.
// A window already marked keeps what was saved first.
void SaveLookOnce(HWND window);
// The layered attributes Glimvane has just given the window, and whether it made it click-through:
// at the give-back, attributes that differ from these were set by the window's own program,
// which keeps them.
void NoteFade(HWND window, COLORREF key, BYTE alpha, DWORD flags, bool addedClickThrough);

// An instance of Glimvane: its process id and the time its process started, since a process id
// alone may by now belong to another program.
struct Instance {
    uint32_t process;
    FILETIME started;
};
Instance ThisInstance();
bool IsThisInstance(const Instance& instance);
// Makes the named object that tells the instance is live where its process may not be looked
// at; the caller holds the handle for the instance's lifetime (the process's end closes it).
HANDLE HoldRunObject(const Instance& instance);
// Whether the instance still runs: its process has its start time or, where that process may not
// be opened, its object is held. `open` opens a process as OpenProcess does.
using OpenProcessCall = HANDLE(WINAPI*)(DWORD access, BOOL inherit, DWORD processId);
bool InstanceRunning(const Instance& instance, OpenProcessCall open = OpenProcess);

// What the marks on one window say.
namespace mark_state {
inline constexpr uint32_t kHidden = 1;
inline constexpr uint32_t kLookSaved = 2;
inline constexpr uint32_t kHadAttributes = 4;      // the saved LWA_* flags sit at kFlagsShift
inline constexpr uint32_t kFadeNoted = 8;          // the Fade mark holds what Glimvane set, its
inline constexpr uint32_t kAddedClickThrough = 16; // flags at kFadeFlagsShift
inline constexpr uint32_t kHiding = 32;            // a hide asked for and not yet carried out
inline constexpr uint32_t kLook = ~kHidden;        // every bit of the saved look
inline constexpr int kFlagsShift = 8;
inline constexpr int kFadeFlagsShift = 16;
} // namespace mark_state

struct Marks {
    uint32_t state = 0;
    LONG exStyle = 0;
    uint32_t layering = 0, fade = 0;
    Instance owner = {};
};
Marks ReadMarks(HWND window);
// Takes the given state bits off the window's marks, unless they changed since `seen` was read;
// the marks go when nothing is left. True when they were taken.
bool ClearMarks(HWND window, const Marks& seen, uint32_t bits);
