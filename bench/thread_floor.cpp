// The least a press can cost under Glimvane's own rules: every press runs its command on a thread
// of its own, and every read of a box goes to the control, that is to the window's thread. A
// window with Glimvane's three boxes (width, height, target: identifiers 1 to 3) registers the
// four hotkeys; each press starts a thread that reads the boxes its command needs and acts at
// once, with no other work. Glimvane's leak figure is weighed against it.

#include "stand_in.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace {
enum Hotkey : int { kResize = 1, kShowHide, kOpacityUp, kOpacityDown };
enum Box : int { kWidthBox = 1, kHeightBox, kTargetBox };

HWND mainWindow = nullptr;
std::atomic<int> level{255};

int ReadNumber(Box box)
{
    wchar_t text[32] = {};
    GetWindowTextW(GetDlgItem(mainWindow, box), text, 32);
    return _wtoi(text);
}

// Locked at the first press, like Glimvane: the window under the pointer, kept in the box.
HWND Target()
{
    HWND box = GetDlgItem(mainWindow, kTargetBox);
    if (GetWindowTextLengthW(box) != 0)
        return reinterpret_cast<HWND>(static_cast<INT_PTR>(ReadNumber(kTargetBox)));
    HWND target = stand_in::WindowAtPointer();
    wchar_t text[16];
    swprintf(text, 16, L"%d", static_cast<int>(reinterpret_cast<INT_PTR>(target)));
    SetWindowTextW(box, text);
    return target;
}

DWORD WINAPI Press(LPVOID parameter)
{
    auto hotkey = static_cast<int>(reinterpret_cast<INT_PTR>(parameter));
    if (hotkey == kResize) {
        HWND target = stand_in::WindowAtPointer();
        int width = ReadNumber(kWidthBox), height = ReadNumber(kHeightBox);
        RECT outer, client;
        GetWindowRect(target, &outer);
        GetClientRect(target, &client);
        MoveWindow(target, outer.left, outer.top, outer.right - outer.left + width - client.right,
                   outer.bottom - outer.top + height - client.bottom, TRUE);
        return 0;
    }
    HWND target = Target();
    if (hotkey == kShowHide) {
        ShowWindow(target, IsWindowVisible(target) ? SW_HIDE : SW_RESTORE);
        return 0;
    }
    int step = hotkey == kOpacityUp ? 25 : -25;
    int stepped = level.fetch_add(step) + step;
    LONG_PTR exStyle = GetWindowLongPtrW(target, GWL_EXSTYLE);
    if ((exStyle & WS_EX_LAYERED) == 0)
        SetWindowLongPtrW(target, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetLayeredWindowAttributes(target, 0, static_cast<BYTE>(std::clamp(stepped, 0, 255)),
                               LWA_ALPHA);
    return 0;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HOTKEY: {
        HANDLE thread =
            CreateThread(nullptr, 0, Press, reinterpret_cast<LPVOID>(wParam), 0, nullptr);
        if (thread != nullptr) CloseHandle(thread);
        return 0;
    }
    default:
        return stand_in::WindowProc(window, message, wParam, lParam);
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    mainWindow = stand_in::CreateWindowLikeGlimvanes(instance, L"GlimvaneThreadFloor",
                                                     L"Thread floor", WindowProc);
    if (mainWindow == nullptr) return 1;
    for (int box = kWidthBox; box <= kTargetBox; ++box)
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 56 * box, 24, 48, 24,
                        mainWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(box)), instance,
                        nullptr);
    const UINT keys[] = {'Z', 'X', VK_UP, VK_DOWN};
    for (int hotkey = kResize; hotkey <= kOpacityDown; ++hotkey)
        if (!RegisterHotKey(mainWindow, hotkey, MOD_ALT, keys[hotkey - 1])) return 2;
    return stand_in::Run(mainWindow);
}
