#pragma once

// Watching the windows this run hid for a show by anyone else, which ends Glimvane's claim on
// them (window_marks.h). Nothing is watched, and nothing wakes Glimvane, while it holds no hidden
// window: the event hook is set only for the processes of the windows it holds, and the windows
// are looked at a few times a second only where that hook is seen not to deliver.

#include <windows.h>

// Sent to the window given to WatchForShows, whose procedure hands it to OnShowWatchMessage.
inline constexpr UINT kShowWatchMessage = WM_APP + 61;

// The watch lives on the calling thread, which must handle messages; `window` is one of that
// thread's. Null ends the watch: every hook goes.
void WatchForShows(HWND window);
void OnShowWatchMessage();

// Called after the window is marked hidden and before it is hidden: its process is hooked first,
// so that the hide itself shows whether the hook delivers that process's events.
void WatchHidden(HWND window);
// A hidden-mark went: its process may need no hook any more.
void ShowWatchChanged();

// How the hooks are set and taken off: SetWinEventHook and UnhookWinEvent, or what a test puts
// in their place; {} puts the system's back.
struct WinEventCalls {
    HWINEVENTHOOK(WINAPI* set)(DWORD, DWORD, HMODULE, WINEVENTPROC, DWORD, DWORD, DWORD);
    BOOL(WINAPI* unhook)(HWINEVENTHOOK);
};
void SetWinEventCalls(const WinEventCalls& calls);
// Whether the hidden windows are looked at on a timer, for a process whose hook delivers nothing.
bool PollingForShows();
