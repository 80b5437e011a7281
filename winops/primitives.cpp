#include "winops/primitives.h"

#include "winops/client_size.h"
#include "winops/window_marks.h"

#include <atomic>

namespace {
std::atomic<HWND> rememberedWindow{nullptr};

// How long the end may wait, in all, for windows to answer while they are given back.
constexpr DWORD kGiveBackTime = 1000;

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

bool SetClientSize(HWND target, int clientWidth, int clientHeight)
{
    if (IsIconic(target)) return false; // MoveWindow would change nothing that shows
    RECT window, client;
    if (!GetWindowRect(target, &window)) return false;
    if (!GetClientRect(target, &client)) return false;
    const POINT position = MovePosition(target, window);
    const ClientSize wanted = {clientWidth, clientHeight};
    Placement current = {position.x, position.y, window.right - window.left,
                         window.bottom - window.top};
    Placement placement = PlacementForClientSize(current, {client.right, client.bottom}, wanted);
    MoveWindow(target, placement.x, placement.y, placement.width, placement.height, TRUE);

    // The frame may have changed with the size (a menu bar wrapping, scroll bars coming or
    // going): correct the outer size by what the client area missed, from the same corner.
    ClientSizeSearch search(wanted);
    auto moveTo = [&](ClientSize outer) {
        MoveWindow(target, position.x, position.y, outer.width, outer.height, TRUE);
    };
    while (GetWindowRect(target, &window) && GetClientRect(target, &client)) {
        std::optional<ClientSize> next =
            search.Observe(OuterSize(window), {client.right, client.bottom});
        if (!next) break;
        moveTo(*next);
    }
    if (!search.Exact() && GetWindowRect(target, &window) && !(search.Best() == OuterSize(window)))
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
    if (!IsWindowVisible(window)) {
        ShowWindow(window, SW_RESTORE);
        ClearHiddenMark(window);
        return true;
    }
    MarkHidden(window);
    ShowWindow(window, SW_HIDE);
    return false;
}

HWND RememberedWindow()
{
    return rememberedWindow;
}

BOOL SetTransparency(HWND target, std::optional<BYTE> alpha, std::optional<COLORREF> colourKey,
                     bool clickThrough)
{
    if (IsWindow(target)) SaveLookOnce(target);
    LONG_PTR exStyle = GetWindowLongPtrW(target, GWL_EXSTYLE);
    // A window that already shows its own see-through colour keeps it beside the new alpha.
    COLORREF ownKey = 0;
    DWORD ownFlags = 0;
    if (!colourKey && (exStyle & WS_EX_LAYERED) &&
        GetLayeredWindowAttributes(target, &ownKey, nullptr, &ownFlags) &&
        (ownFlags & LWA_COLORKEY))
        colourKey = ownKey;
    LONG_PTR added = WS_EX_LAYERED | (clickThrough ? WS_EX_TRANSPARENT : 0);
    if ((exStyle & added) != added) SetWindowLongPtrW(target, GWL_EXSTYLE, exStyle | added);
    DWORD flags = LWA_ALPHA;
    if (colourKey) flags = alpha ? LWA_COLORKEY | LWA_ALPHA : LWA_COLORKEY;
    return SetLayeredWindowAttributes(target, colourKey.value_or(0), alpha.value_or(0), flags);
}

void RestoreChangedWindows()
{
    GiveBackOwnWindows(kGiveBackTime);
}
