#pragma once

// The only places where Glimvane changes other programs' windows. Callable from any thread.

#include <windows.h>

#include <optional>

// Gives the window a client area of exactly the given size, keeping its top-left corner (a
// child in its parent's client area, a top-level window on the screen). False when it did not
// ask the window manager to move the window: a minimised window, or one that does not exist.
// A maximised or arranged (snapped) window is restored first, not activated, and keeps the
// top-left corner it had. A window that only takes some sizes (one that snaps to character cells
// or whole list items, or one that Windows scales for its DPI) ends at the nearest it takes that
// cuts no direction short.
bool SetClientSize(HWND target, int clientWidth, int clientHeight);

// How SetClientSize tells an arranged window (IsWindowArranged, where Windows has it) and
// restores it (ShowWindow). Tests put a model of snapping here, which Wine does not have.
struct WindowStateCalls {
    BOOL(WINAPI* isArranged)(HWND); // null where Windows has no such state
    BOOL(WINAPI* show)(HWND, int);
};
void SetWindowStateCalls(const WindowStateCalls& calls);
WindowStateCalls SystemWindowStateCalls();

// Hides a visible window or shows a hidden one (restored to its normal size and position).
// Null acts on the remembered window, or on the foreground window when none is remembered yet.
// True when it showed the window.
bool ToggleVisibility(HWND target);
HWND RememberedWindow();

// Makes the window layered at the given opacity, keeping its other extended styles and its own
// colour key. Returns the result of SetLayeredWindowAttributes; a window that draws itself with
// per-pixel alpha (layered without attributes) is left alone, and the result is FALSE.
BOOL SetTransparency(HWND target, std::optional<BYTE> alpha, std::optional<COLORREF> colourKey = {},
                     bool clickThrough = false);

// Gives back every window this run changed and has not given back yet: a hidden one is shown
// again, a faded one gets its own extended style and layered attributes. Windows that are gone
// are skipped, and none is waited for longer than a second in all (see give_back.h).
void RestoreChangedWindows();
// From now on the primitives change no window: the end is giving them back.
void StopChangingWindows();
