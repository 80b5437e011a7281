// A short tour of Glimvane for a machine without a display of its own: starts glimvane.exe,
// uses its hotkeys and its tray menu on a window of this program as a person would, and says
// what happened, ending on the result: Glimvane gone, the window as its own program left it.
// Given --frames, it stops at each picture of the tour with a line "@frame X Y caption" (X, Y:
// where the pointer is; "@still" instead of "@frame" for the one picture that stands for the
// whole tour) and goes on once a line comes back on its standard input: scripts/record_demo.sh
// takes a screenshot in between.

#include "tests/common/program.h"
#include "tests/common/test_windows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Where everything stands on the 1366 x 768 screen. Glimvane opens centred at 523,304
// (319 x 160) and Wine's tray sits at the top left; the two windows of the tour stay left of
// Glimvane's, so that nothing ever covers it.
constexpr RECT kTargetStart = {24, 90, 334, 320};
constexpr RECT kBehind = {260, 240, 500, 470};
constexpr int kWidth = 400; // the client size that Alt+Z gives
constexpr int kHeight = 300;
constexpr POINT kAway = {700, 150}; // on the bare desktop

bool framesWanted = false;
HANDLE answered = nullptr;     // set each time the recorder has taken its screenshot
HANDLE gone = nullptr;         // set once the recorder has gone: the tour goes on without it
HWND glimvaneWindow = nullptr; // none once Glimvane has ended
bool hidden = false; // whether Glimvane's window was out of view in any picture while it ran

void Say(const char* format, auto... values)
{
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

DWORD WINAPI ReadAnswers(void*)
{
    char c = 0;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr) && read == 1)
        if (c == '\n') SetEvent(answered);
    SetEvent(gone);
    return 0;
}

// Visible, with no visible window above it in the stacking order overlapping it.
bool InFullView(HWND window)
{
    if (!IsWindowVisible(window)) return false;
    RECT home = WindowRect(window);
    for (HWND above = GetWindow(window, GW_HWNDPREV); above != nullptr;
         above = GetWindow(above, GW_HWNDPREV)) {
        RECT rect = WindowRect(above);
        RECT overlap;
        if (IsWindowVisible(above) && IntersectRect(&overlap, &rect, &home)) return false;
    }
    return true;
}

// One picture of the tour, with Glimvane's own window in full view while it runs. The windows
// keep painting while the recorder takes it.
void Frame(const char* caption, bool still = false)
{
    PumpMessages(700); // Wine puts a change on the X screen a little after making it
    if (glimvaneWindow != nullptr && !InFullView(glimvaneWindow)) {
        Say("Glimvane's window is hidden or covered here.");
        hidden = true;
    }
    if (!framesWanted) return;
    POINT cursor = {};
    GetCursorPos(&cursor);
    Say("%s %ld %ld %s", still ? "@still" : "@frame", cursor.x, cursor.y, caption);
    HANDLE events[] = {answered, gone};
    while (WaitForMultipleObjects(2, events, FALSE, 0) == WAIT_TIMEOUT)
        PumpMessages(20);
}

// The tour's windows paint their client size in the middle; the one behind is plain blue.
LRESULT CALLBACK TourWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client = ClientRect(window);
    bool behind = GetWindowLongPtrW(window, GWLP_USERDATA) != 0;
    HBRUSH brush = CreateSolidBrush(behind ? RGB(40, 110, 200) : RGB(255, 250, 235));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    if (!behind) {
        HFONT font = CreateFontW(-28, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                 ANTIALIASED_QUALITY, 0, L"Tahoma");
        HGDIOBJ old = SelectObject(dc, font);
        std::wstring size = std::to_wstring(client.right) + L" × " + std::to_wstring(client.bottom);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(60, 60, 60));
        DrawTextW(dc, size.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    EndPaint(window, &paint);
    return 0;
}

HWND MakeTourWindow(RECT outer, const wchar_t* title, bool behind)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TourWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"GlimvaneTourWindow";
    RegisterClassExW(&windowClass);
    HWND window =
        CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW, outer.left,
                        outer.top, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                        nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, behind);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// Moves the pointer as a mouse would. Wine releases an Alt pressed through SendInput when the
// pointer moves into another window, so the move is let settle before the next hotkey.
void PointAt(POINT at)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
    PumpMessages(150);
}

// Under Wine, an opacity that another process sets reaches the X screen only when that process
// next flushes its own drawing, often a step late. Set again by the window's own program, it
// shows at once; on Windows this changes nothing.
void ShowOpacityNow(HWND window)
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (GetLayeredWindowAttributes(window, &key, &alpha, &flags))
        SetLayeredWindowAttributes(window, key, alpha, flags);
}

// Wine shows each notification-area icon as a child of its own tray window. The point is near
// the icon's bottom left corner: the menu opens to the right of it, clear of the pointer.
bool FindTrayIcon(POINT& point)
{
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    HWND icon = tray != nullptr ? GetWindow(tray, GW_CHILD) : nullptr;
    if (icon == nullptr) return false;
    RECT rect = WindowRect(icon);
    point = {rect.left + 2, rect.bottom - 4};
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    framesWanted = argc > 1 && std::strcmp(argv[1], "--frames") == 0;
    if (framesWanted) {
        answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        gone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        CloseHandle(CreateThread(nullptr, 0, ReadAnswers, nullptr, 0, nullptr));
    }
    Program glimvane(L"glimvane.exe");
    if (!glimvane.started()) {
        Say("Could not start glimvane.exe.");
        return 1;
    }
    HWND main = glimvane.FindWindowOf(L"GlimvaneMain", L"Glimvane", 10000);
    WaitUntil([&] { return IsWindowVisible(main) != FALSE; });
    if (main == nullptr) {
        Say("Glimvane's window did not appear.");
        return 1;
    }
    glimvaneWindow = main;
    RECT outer = WindowRect(main);
    Say("Glimvane is running: its window is at %ld,%ld, %ld x %ld, with a tray icon.", outer.left,
        outer.top, outer.right - outer.left, outer.bottom - outer.top);

    TestWindow behind(MakeTourWindow(kBehind, L"A window behind", true));
    TestWindow target(MakeTourWindow(kTargetStart, L"Some other program", false));
    RECT client = ClientRect(target);
    Say("Another program's window has a client area of %ld x %ld.", client.right, client.bottom);
    PointAt(kAway);
    Frame("Glimvane, and another program's window");

    SetText(ChildAt(main, 56, 24), std::to_wstring(kWidth));
    SetText(ChildAt(main, 112, 24), std::to_wstring(kHeight));
    Say("Typed %d and %d into Glimvane's size boxes.", kWidth, kHeight);
    RECT before = WindowRect(target);
    PointAt({before.left + 90, before.top + 8}); // on its title bar
    Frame("Type a width and a height, point at a window...");

    PressKeys({VK_SHIFT}); // Wine may miss the modifier of the very first key it is sent
    PressKeys({VK_MENU, 'Z'});
    WaitUntil([&] { return ClientRect(target).right == kWidth; });
    client = ClientRect(target);
    RECT after = WindowRect(target);
    Say("Alt+Z over it: its client area is now %ld x %ld; its top-left corner stayed at %ld,%ld.",
        client.right, client.bottom, after.left, after.top);
    Frame("...and press Alt+Z: its client area is now exactly that size");

    // Hidden and shown before it is faded: Wine 8 leaves a layered window that was hidden off
    // the X screen when it is shown again, until its opacity changes.
    PressKeys({VK_MENU, 'X'});
    WaitUntil([&] { return !IsWindowVisible(target); });
    Say("Alt+X: the window is %s; Glimvane shows the handle of the window it now acts on: %ls.",
        IsWindowVisible(target) ? "still visible" : "hidden",
        WindowText(ChildAt(main, 56, 56)).c_str());
    Frame("Alt+X hides it, and locks it: its handle shows in the grey box");

    PointAt(kAway);
    PressKeys({VK_MENU, 'X'});
    WaitUntil([&] { return IsWindowVisible(target) != FALSE; });
    Say("Alt+X again, wherever the cursor is: the window is %s.",
        IsWindowVisible(target) ? "back" : "still hidden");
    Frame("Alt+X again, wherever the pointer is, shows it again");

    for (int alpha : {180, 105}) {
        for (int i = 0; i < 3; ++i)
            PressKeys({VK_MENU, VK_DOWN});
        WaitUntil([&] { return Alpha(target) == alpha; });
        ShowOpacityNow(target);
        Say("Alt+Down three times: it is layered at opacity %d of 255.", Alpha(target));
        if (alpha == 180)
            Frame("Alt+Down fades it, by 25 of 255 a press", true);
        else
            Frame("Alt+Down again: fainter still");
    }

    POINT icon = {};
    if (FindTrayIcon(icon)) {
        PointAt(icon);
        Click(true);
    } else { // not Wine's tray: send what a right click on the icon would
        constexpr UINT kTrayMessage = WM_APP + 100;
        PostMessageW(main, kTrayMessage, 100, WM_RBUTTONUP);
    }
    if (glimvane.FindWindowOf(L"#32768", nullptr) == nullptr) {
        Say("Glimvane's tray menu did not open.");
        return 1;
    }
    PressKeys({VK_DOWN});
    Say("A right click on Glimvane's tray icon opens its menu.");
    Frame("A right click on the tray icon opens Glimvane's menu: 退出 (Exit) ends it");

    // The last picture is the result: Glimvane gone, the window as its own program left it.
    PressKeys({VK_RETURN});
    DWORD code = glimvane.WaitForExit();
    glimvaneWindow = nullptr;
    bool ended = !IsWindow(main);
    bool layered = (GetWindowLongW(target, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    Say("Chose 退出 (Exit) in the tray menu: Glimvane ended with exit code %lu, its window is %s, "
        "and the window it had faded is %s.",
        code, ended ? "gone" : "still there", layered ? "still layered" : "as it was");
    Frame("Glimvane has ended: the window has its own look back");
    return code == 0 && ended && !layered && !hidden ? 0 : 1;
}
