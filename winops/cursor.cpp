#include "winops/cursor.h"

#include "base/user32_function.h"

#include <atomic>
#include <cstdint>
#include <cwchar>

namespace {
std::atomic<CursorPositionFunction> cursorPosition{GetCursorPos};

// Undocumented, and so looked up at run time; user32 has exported it since Windows Vista.
HungWindowFunction UserHungWindowFromGhost()
{
    return User32Function<HungWindowFunction>("HungWindowFromGhostWindow");
}
std::atomic<HungWindowFunction> hungWindowFromGhost{UserHungWindowFromGhost()};

// About five seconds after a window stops answering, Windows hides it behind a ghost window of
// class "Ghost", another process's, which lives only until the program answers again: the
// window meant is the one the ghost stands for. Null when it cannot be told.
HWND ThroughGhost(HWND found)
{
    wchar_t name[7];
    if (GetClassNameW(found, name, 7) != 5 || wcscmp(name, L"Ghost") != 0) return found;
    HungWindowFunction hungWindow = hungWindowFromGhost;
    return hungWindow != nullptr ? hungWindow(found) : nullptr;
}

int64_t Area(const RECT& rect)
{
    return int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
}
} // namespace

std::optional<HWND> WindowUnderCursor()
{
    POINT point = {};
    // While another desktop has the input (the lock screen, an elevation prompt) there is no
    // position to go by: the point would stay at the origin and name whatever lies there.
    if (!cursorPosition.load()(&point)) return std::nullopt;
    HWND found = WindowFromPoint(point);
    if (found == nullptr) return nullptr;
    found = ThroughGhost(found);
    if (found == nullptr) return std::nullopt;
    HWND best = found;
    RECT bestRect = {};
    GetWindowRect(found, &bestRect);
    HWND parent = GetParent(found);
    if (parent == nullptr) return found;
    for (HWND sibling = GetWindow(found, GW_HWNDNEXT); sibling != nullptr;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT rect;
        if (!GetWindowRect(sibling, &rect) || !PtInRect(&rect, point)) continue;
        if (GetParent(sibling) != parent || !IsWindowVisible(sibling)) continue;
        if (Area(rect) < Area(bestRect)) {
            best = sibling;
            bestRect = rect;
        }
    }
    return best;
}

void SetCursorPositionSource(CursorPositionFunction source)
{
    cursorPosition = source != nullptr ? source : GetCursorPos;
}

void SetHungWindowSource(HungWindowFunction source)
{
    hungWindowFromGhost = source != nullptr ? source : UserHungWindowFromGhost();
}
