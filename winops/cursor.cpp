#include "winops/cursor.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<CursorPositionFunction> cursorPosition{GetCursorPos};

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
