/*
 * Creates and owns real windows for tests, pumps the calling thread's messages while waiting,
 * reads window geometry, text, alpha and marks, and sends synthetic mouse and keyboard input.
 * Every window made here comes from one class that is registered on first use. Each window is
 * shown without activation and then gets a short message pump, so its first messages are handled
 * before the test looks at it. WaitUntil drives PumpMessages, so a condition that depends on the
 * test's own windows can change while it waits. The input helpers space their events with
 * PumpMessages or Sleep.
 */
#include "tests/common/test_windows.h"

#include "winops/window_marks.h"

#include <shellapi.h>

#include <vector>

namespace {
constexpr wchar_t kTestWindowClass[] = L"GlimvaneTestWindow";
// Milliseconds that Click and PressKeys pump messages after each input event.
constexpr DWORD kKeyPace = 20;

ATOM RegisterTestClass()
{
    // The function-local static registers the class once per process, on the first call, and later
    // calls return the same atom without registering again.
    static const ATOM atom = RegisterWindowClass(kTestWindowClass, DefWindowProcW);
    return atom;
}

} // namespace

// Returns zero when registration fails, for example when this module has already registered the
// name.
ATOM RegisterWindowClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_WINDOW + 1 is the system-colour form of background brush that the class structure
    // accepts.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass);
}

TestWindow& TestWindow::operator=(TestWindow&& other) noexcept
{
    // The self-move check keeps the held window from being destroyed and then adopted as a dead
    // handle.
    if (this != &other) {
        // The window held until now is destroyed before the new one is taken over, so a holder
        // owns at most one window.
        if (window_ != nullptr) DestroyWindow(window_);
        window_ = other.window_;
        other.window_ = nullptr;
    }
    return *this;
}

TestWindow::~TestWindow()
{
    // DestroyWindow works only on the thread that created the window, so a holder must be
    // destroyed on that thread.
    if (window_ != nullptr) DestroyWindow(window_);
}

TestWindow MakeTopLevel(RECT outer, DWORD style, DWORD exStyle, HWND owner, bool withMenu)
{
    // Registered here, so callers need no setup of their own.
    RegisterTestClass();
    HMENU menu = nullptr;
    if (withMenu) {
        menu = CreateMenu();
        AppendMenuW(menu, MF_STRING, 1, L"&File");
    }
    // Width and height come from the outer rectangle: {100, 60, 400, 260} gives a 300 by 200
    // window at (100, 60).
    HWND window = CreateWindowExW(exStyle, kTestWindowClass, L"Test window", style, outer.left,
                                  outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                  owner, menu, GetModuleHandleW(nullptr), nullptr);
    // SW_SHOWNOACTIVATE leaves the foreground with whichever window has it, and the 10 ms pump
    // lets the show and first paint messages be handled.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    PumpMessages(10);
    return TestWindow(window);
}

HWND MakeChild(HWND parent, const wchar_t* className, RECT at, DWORD style)
{
    // `at` is in the parent's client coordinates, and the returned handle is not owned: the child
    // goes when its parent is destroyed.
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                           at.right - at.left, at.bottom - at.top, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void PumpMessages(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    // A do-while, so even zero milliseconds empties the queue once. Each pass handles every
    // waiting message, then sleeps up to 5 ms or until new input arrives. The unsigned tick
    // difference stays right when the counter wraps.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        // When time is up, the condition is checked once more, so a change made during the last
        // pump still counts.
        if (GetTickCount() - start >= milliseconds) return condition();
        PumpMessages(10);
    }
    return true;
}

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// Client coordinates always have left and top at zero, so right and bottom are the width and
// height.
RECT ClientRect(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    return rect;
}

POINT PositionInParent(HWND window)
{
    RECT rect = WindowRect(window);
    POINT corner = {rect.left, rect.top};
    // Only a child is converted, because a top-level window's screen corner is already what
    // MoveWindow takes.
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(window), &corner);
    return corner;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    // GW_CHILD gives the child at the top of the stacking order, and GW_HWNDNEXT walks down from
    // there.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

HWND ChildAt(HWND parent, int x, int y)
{
    // The corner must match exactly; the highest matching child in the stacking order wins, and
    // null means that no child starts there.
    for (HWND child : Children(parent)) {
        POINT corner = PositionInParent(child);
        if (corner.x == x && corner.y == y) return child;
    }
    return nullptr;
}

int Alpha(HWND window)
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // A window that is not layered, or is layered by colour key only, gives -1; otherwise the
    // result lies between 0 and 255.
    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) return -1;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags) || (flags & LWA_ALPHA) == 0)
        return -1;
    return alpha;
}

int MarksOn(HWND window)
{
    int marks = 0;
    for (const wchar_t* name : window_mark::kAll)
        marks += GetPropW(window, name) != nullptr;
    return marks;
}

std::wstring WindowText(HWND window)
{
    // WM_GETTEXTLENGTH excludes the terminator, hence the extra slot. WM_GETTEXT returns the
    // copied length, also without it, so the string holds exactly the text.
    std::vector<wchar_t> text(static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) +
                              1);
    LRESULT length =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data(), static_cast<size_t>(length));
}

void SetText(HWND window, const std::wstring& text)
{
    // WM_SETTEXT, unlike SetWindowTextW, sets the text of a control in another process.
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool HasTrayIcon(HWND window, UINT id)
{
    NOTIFYICONDATAW record = {};
    record.cbSize = sizeof record;
    record.hWnd = window;
    record.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &record) != FALSE;
}

void TakeTheRightToSetTheForeground()
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    // dx and dy stay zero, so the relative move leaves the pointer in place but still counts as
    // the last input.
    SendInput(1, &input, sizeof input);
}

bool BringToForeground(HWND window)
{
    TakeTheRightToSetTheForeground();
    SetForegroundWindow(window);
    // The wait uses WaitUntil's default of three seconds.
    return WaitUntil([&] { return GetForegroundWindow() == window; });
}

void Click(bool right)
{
    // Press and then release, with messages pumped after each, so every event is handled before
    // the next one goes in.
    for (DWORD flags : {right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN,
                        right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP}) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof input);
        PumpMessages(kKeyPace);
    }
}

void SendKey(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // Without the extended flag, arrow keys arrive as the numeric keypad's arrows.
    if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    SendInput(1, &input, sizeof input);
}

void PressKeys(std::initializer_list<WORD> keys)
{
    for (WORD key : keys) {
        SendKey(key, false);
        PumpMessages(kKeyPace);
    }
    // Keys are released in reverse order, so with {VK_MENU, 'Z'} Alt goes down first and comes up
    // last.
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        SendKey(*key, true);
        PumpMessages(kKeyPace);
    }
}

void LetTheKeyboardStateSettle()
{
    PumpMessages(100);
}

void PressHotkey(WORD key)
{
    LetTheKeyboardStateSettle();
    // Alt goes down first, so the key arrives as an Alt chord.
    PressKeys({VK_MENU, key});
}

void PressWithAltHeld(const std::vector<WORD>& keys, DWORD pace,
                      const std::function<void()>& afterEachPress)
{
    LetTheKeyboardStateSettle();
    SendKey(VK_MENU, false);
    Sleep(pace);
    for (WORD key : keys) {
        SendKey(key, false);
        Sleep(pace);
        SendKey(key, true);
        // The callback runs while Alt is still down, before the pause that precedes the next key.
        if (afterEachPress) afterEachPress();
        Sleep(pace);
    }
    SendKey(VK_MENU, true);
}
