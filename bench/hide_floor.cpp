// The fastest Alt+X can hide and show a window on this system: Alt+X registered on a window
// whose procedure hides or shows the locked window at once, on the thread that receives
// WM_HOTKEY, with the calls Glimvane makes. Glimvane's Alt+X latency is weighed against this,
// measured the same way.

#include "stand_in.h"

namespace {
constexpr int kShowHideHotkey = 1;

HWND target = nullptr;

void ShowOrHide()
{
    if (target == nullptr) target = stand_in::WindowAtPointer();
    if (target == nullptr) return;
    ShowWindow(target, IsWindowVisible(target) ? SW_HIDE : SW_RESTORE);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HOTKEY:
        if (static_cast<int>(wParam) == kShowHideHotkey) ShowOrHide();
        return 0;
    default:
        return stand_in::WindowProc(window, message, wParam, lParam);
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    HWND window = stand_in::CreateWindowLikeGlimvanes(instance, L"GlimvaneHideFloor", L"Hide floor",
                                                      WindowProc);
    if (window == nullptr) return 1;
    if (!RegisterHotKey(window, kShowHideHotkey, MOD_ALT, 'X')) return 2;
    return stand_in::Run(window);
}
