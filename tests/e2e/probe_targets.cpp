#include "tests/e2e/probe_targets.h"

#include <algorithm>
#include <iterator>

namespace {
// How far the right-hand places keep from the screen's right and bottom edges.
constexpr int kRightMargin = 66;
constexpr int kBottomMargin = 68;
// Glimvane's window, centred on the screen, is 160 pixels high at the probe's 96 dpi; the places
// keep this far above and below it.
constexpr int kMainWindowHalfHeight = 80 + 8;

int AboveMainWindow()
{
    return std::min(340, GetSystemMetrics(SM_CYSCREEN) / 2 - kMainWindowHalfHeight);
}
} // namespace

RECT TargetPlace()
{
    return {40, 40, 440, AboveMainWindow()};
}

RECT OtherPlace()
{
    const int right = GetSystemMetrics(SM_CXSCREEN) - kRightMargin;
    return {right - 400, 40, right, AboveMainWindow()};
}

RECT ThirdPlace()
{
    const int right = GetSystemMetrics(SM_CXSCREEN) - kRightMargin;
    const int bottom = GetSystemMetrics(SM_CYSCREEN) - kBottomMargin;
    const int belowMainWindow = GetSystemMetrics(SM_CYSCREEN) / 2 + kMainWindowHalfHeight;
    return {right - 400, std::max(bottom - 300, belowMainWindow), right, bottom};
}

POINT FarCorner()
{
    return {GetSystemMetrics(SM_CXSCREEN) - kRightMargin / 2,
            GetSystemMetrics(SM_CYSCREEN) - kBottomMargin};
}

bool HasClientSize(HWND window, int width, int height)
{
    RECT client = ClientRect(window);
    return client.right == width && client.bottom == height;
}

bool HasClientSize(HWND window, RECT client)
{
    return HasClientSize(window, client.right, client.bottom);
}

POINT ClientOrigin(HWND window)
{
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// Halfway between the window's top edge and its client area: inside the caption.
POINT TitleBarPoint(HWND window)
{
    POINT origin = ClientOrigin(window);
    return {origin.x + 100, (WindowRect(window).top + origin.y) / 2};
}

POINT CentreOf(HWND window)
{
    RECT rect = WindowRect(window);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void PointAt(POINT point)
{
    SetCursorPos(point.x, point.y);
}

bool TakesTheKeyboard(HWND window)
{
    return WaitUntil([&] { return GetForegroundWindow() == window; });
}

// Escape reaches a main window only while it has the keyboard.
void HideWithEscape(HWND window)
{
    ASSERT_TRUE(BringToForeground(window));
    PressKeys({VK_ESCAPE});
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
}

// Sets and reads back an edit box's text without hanging the probe when its thread does not
// answer.
bool AnswersTextRequests(HWND box, const std::wstring& text)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, 1000, &result))
        return false;
    wchar_t read[64] = {};
    if (!SendMessageTimeoutW(box, WM_GETTEXT, std::size(read), reinterpret_cast<LPARAM>(read),
                             SMTO_ABORTIFHUNG, 1000, &result))
        return false;
    return read == text;
}

std::wstring MessageBoxText(HWND box)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, static_cast<int>(std::size(text)));
    return text;
}

LONG ExStyle(HWND window)
{
    return GetWindowLongW(window, GWL_EXSTYLE);
}

void Kill(Program& program)
{
    TerminateProcess(program.handle(), 1);
    WaitForSingleObject(program.handle(), 5000);
}

bool Crash(Program& program)
{
    HANDLE thread = CreateRemoteThread(program.handle(), nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(INT_PTR{16}),
                                       nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}
