#include "winops/primitives.h"

#include "base/user32_function.h"
#include "winops/client_size.h"
#include "winops/give_back.h"
#include "winops/show_watch.h"
#include "winops/window_marks.h"

#include <atomic>

namespace {
std::atomic<HWND> rememberedWindow{nullptr};
// Set once the end gives windows back: a command still running must not change one after that.
std::atomic<bool> stopped{false};

// How long the end may wait, in all, for windows to answer while they are given back.
constexpr DWORD kGiveBackTime = 1000;

WindowStateCalls windowState = SystemWindowStateCalls();

// The top-left corner in the coordinates MoveWindow takes: a child's in its parent's client
// area (mirrored parents included), any other window's on the screen.
POINT MovePosition(HWND target, RECT window)
{
    if ((GetWindowLongPtrW(target, GWL_STYLE) & WS_CHILD) == 0) return {window.left, window.top};
    MapWindowPoints(HWND_DESKTOP, GetAncestor(target, GA_PARENT), reinterpret_cast<POINT*>(&window),
                    2);
    return {window.left, window.top};
}

ClientSize OuterSize(const RECT& window)
{
    return {window.right - window.left, window.bottom - window.top};
}
} // namespace

WindowStateCalls SystemWindowStateCalls()
{
    // Looked up at run time: it exists from Windows 10 version 1903 on.
    return {User32Function<BOOL(WINAPI*)(HWND)>("IsWindowArranged"), ShowWindow};
}

void SetWindowStateCalls(const WindowStateCalls& calls)
{
    windowState = calls;
}

bool SetClientSize(HWND target, int clientWidth, int clientHeight)
{
    if (stopped || IsIconic(target)) return false; // MoveWindow would change nothing that shows
    RECT window, client;
    if (!GetWindowRect(target, &window)) return false;
    // The corner as it is now. A maximised window's frame hangs beyond the edges of its screen
    // (or of its parent), so that the title bar and the client area start at the edge: kept
    // there, the frame leaves both where the user sees them.
    const POINT position = MovePosition(target, window);
    // A maximised window keeps filling its screen whatever size it is given, and an arranged
    // (snapped) one goes back to its size from before the snap at the next restore or drag of
    // its title bar: either is restored first, without being activated.
    if (IsZoomed(target) || (windowState.isArranged && windowState.isArranged(target))) {
        windowState.show(target, SW_SHOWNOACTIVATE);
        if (!GetWindowRect(target, &window)) return false;
    }
    if (!GetClientRect(target, &client)) return false;
    ClientSizeSearch search({clientWidth, clientHeight}, OuterSize(window),
                            {client.right, client.bottom});
    auto moveTo = [&](ClientSize outer) {
        MoveWindow(target, position.x, position.y, outer.width, outer.height, TRUE);
    };
    moveTo(search.FirstMove());
    // The frame may have changed with the size (a menu bar wrapping, scroll bars coming or
    // going), or the window may take only some sizes: correct the outer size by what the client
    // area missed, always from the same corner.
    // A window that its program minimises meanwhile shows no client area to go by: leave it.
    while (!IsIconic(target) && GetWindowRect(target, &window) && GetClientRect(target, &client)) {
        std::optional<ClientSize> next =
            search.Observe(OuterSize(window), {client.right, client.bottom});
        if (!next) break;
        moveTo(*next);
    }
    if (!search.Exact() && !IsIconic(target) && GetWindowRect(target, &window) &&
        !(search.Best() == OuterSize(window)))
        moveTo(search.Best());
    return true;
}

bool ToggleVisibility(HWND target)
{
    HWND window = target;
    if (window != nullptr) {
        rememberedWindow = window;
    } else {
        // Only the first toggle without a target falls back to the foreground window.
        HWND remembered = nullptr;
        HWND foreground = GetForegroundWindow();
        rememberedWindow.compare_exchange_strong(remembered, foreground);
        window = remembered != nullptr ? remembered : foreground;
    }
    AwaitEndedInstancesSeenTo();
    if (stopped) return false;
    if (!IsWindowVisible(window)) {
        ShowWindow(window, SW_RESTORE);
        ClearHiddenMark(window);
        ShowWatchChanged();
        return true;
    }
    MarkHidden(window);
    WatchHidden(window);
    // Hidden meanwhile by its own program, the window is not Glimvane's to show again.
    if (ShowWindow(window, SW_HIDE)) {
        HideDone(window);
    } else {
        ClearHiddenMark(window);
        ShowWatchChanged();
    }
    return false;
}

HWND RememberedWindow()
{
    return rememberedWindow;
}

BOOL SetTransparency(HWND target, std::optional<BYTE> alpha, std::optional<COLORREF> colourKey,
                     bool clickThrough)
{
    AwaitEndedInstancesSeenTo();
    if (stopped) return FALSE;
    LONG_PTR exStyle = GetWindowLongPtrW(target, GWL_EXSTYLE);
    COLORREF ownKey = 0;
    DWORD ownFlags = 0;
    bool hasAttributes = (exStyle & WS_EX_LAYERED) &&
                         GetLayeredWindowAttributes(target, &ownKey, nullptr, &ownFlags);
    // Layered without attributes, a window draws itself with UpdateLayeredWindow (per-pixel
    // alpha), which would fail from the first attributes set on it: its look is left alone.
    if ((exStyle & WS_EX_LAYERED) && !hasAttributes) return FALSE;
    if (IsWindow(target)) SaveLookOnce(target);
    // A window that already shows its own see-through colour keeps it beside the new alpha.
    if (!colourKey && hasAttributes && (ownFlags & LWA_COLORKEY)) colourKey = ownKey;
    LONG_PTR added = WS_EX_LAYERED | (clickThrough ? WS_EX_TRANSPARENT : 0);
    if ((exStyle & added) != added) SetWindowLongPtrW(target, GWL_EXSTYLE, exStyle | added);
    DWORD flags = LWA_ALPHA;
    if (colourKey) flags = alpha ? LWA_COLORKEY | LWA_ALPHA : LWA_COLORKEY;
    BOOL result =
        SetLayeredWindowAttributes(target, colourKey.value_or(0), alpha.value_or(0), flags);
    if (result)
        NoteFade(target, colourKey.value_or(0), alpha.value_or(0), flags,
                 clickThrough && (exStyle & WS_EX_TRANSPARENT) == 0);
    return result;
}

void StopChangingWindows()
{
    stopped = true;
}

void RestoreChangedWindows()
{
    GiveBackOwnWindows(kGiveBackTime);
}
