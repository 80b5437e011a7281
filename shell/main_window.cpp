#include "shell/main_window.h"

#include "hotkeys/bindings.h"
#include "res/resource.h"
#include "shell/app.h"
#include "shell/command_boxes.h"
#include "shell/main_window_dpi.h"
#include "shell/main_window_layout.h"
#include "shell/scoped.h"
#include "shell/tray.h"
#include "winops/commands.h"

#include <atomic>
#include <utility>

namespace layout = main_window_layout;

namespace {
constexpr wchar_t kMainWindowClass[] = L"GlimvaneMain";
// Set when the window shows. WM_TIMER comes only once every window of the thread has painted, so
// the tray icon (shell32, and a message to the notification area's process) waits for the
// window's first look instead of holding it up.
constexpr UINT_PTR kTrayIconTimer = 1;

std::atomic<HWND> mainWindow{nullptr};
HWND rememberedFocus = nullptr;
// The window's icons, kept until the window is gone.
ScopedIcon bigIcon;
ScopedIcon smallIcon;
// The DPI that the window and its controls are laid out for, and their font at it.
UINT layoutDpi = layout::kLayoutDpi;
DpiFont font;

bool IsFocusable(HWND control)
{
    return IsWindowVisible(control) && IsWindowEnabled(control) &&
           (GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP) != 0;
}

// The next control after `from` in the focus order, wrapping round; the first one when `from`
// is none of them.
HWND NextFocusable(HWND window, HWND from)
{
    int start = 0;
    for (size_t i = 0; i < layout::kControls.size(); ++i)
        if (GetDlgItem(window, layout::kControls[i].id) == from) start = static_cast<int>(i) + 1;
    for (size_t step = 0; step < layout::kControls.size(); ++step) {
        HWND control =
            GetDlgItem(window, layout::kControls[(start + step) % layout::kControls.size()].id);
        if (control != nullptr && IsFocusable(control)) return control;
    }
    return nullptr;
}

void OnActivate(HWND window, WPARAM wParam)
{
    if (LOWORD(wParam) != WA_INACTIVE) return;
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window, focus)) rememberedFocus = focus;
}

void OnSetFocus(HWND window)
{
    HWND target = std::exchange(rememberedFocus, nullptr);
    if (target == nullptr || !IsChild(window, target)) target = NextFocusable(window, nullptr);
    if (target != nullptr) SetFocus(target);
}

bool IsLabel(HWND control)
{
    int id = GetDlgCtrlID(control);
    for (const layout::Control& entry : layout::kControls)
        if (entry.id == id) return entry.kind == layout::ControlKind::Label;
    return false;
}

// The captions' colours: black text on the button face, whatever the colour scheme says.
LRESULT LabelColours(HDC dc)
{
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void OnCommand(WPARAM wParam)
{
    int id = LOWORD(wParam);
    if (id >= layout::kFirstMenuCommand && id <= layout::kLastMenuCommand) {
        if (id == layout::kExitCommand) EndProgram(0);
        return;
    }
    if (HIWORD(wParam) != BN_CLICKED) return;
    if (id == layout::kResizeButton) ResizeCommand();
    if (id == layout::kShowHideButton) ShowHideCommand();
}

// Every control at its place and in its font for the window's DPI.
void LayOutControls(HWND window)
{
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    for (const layout::Control& control : layout::kControls) {
        HWND handle = GetDlgItem(window, control.id);
        RECT at = layout::ControlRect(control, layoutDpi);
        SetWindowPos(handle, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
}

// Moved to a monitor of another DPI, or its DPI changed: Windows suggests the place and size
// (from WM_GETDPISCALEDSIZE's answer), and the controls follow.
void OnDpiChanged(HWND window, UINT dpi, const RECT& suggested)
{
    DpiFont previous = std::exchange(font, DpiFont(dpi)); // in use until the controls let go
    layoutDpi = dpi;
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOutControls(window);
}

void OnCreated(HWND window)
{
    RegisterHotkeyBindings(window);
    SetOpacityLevel(kHighestOpacity);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(wParam);
        return 0;
    case WM_CLOSE:
        if (!OnCloseQuery()) return 0;
        break;
    case WM_QUERYENDSESSION:
        return OnQueryEndSession(window, wParam, lParam);
    case WM_ENDSESSION:
        OnEndSession(wParam);
        return 0;
    case WM_TIMER:
        if (wParam == kTrayIconTimer) {
            KillTimer(window, kTrayIconTimer);
            PutUpTrayIcon(window);
        }
        return 0;
    case kTrayCallbackMessage:
        OnTrayEvent(TrayTypeFromMouseMessage(static_cast<UINT>(lParam)));
        return 0;
    case WM_CTLCOLORSTATIC: // also asked by the disabled edit box, which keeps its own look
        if (IsLabel(reinterpret_cast<HWND>(lParam)))
            return LabelColours(reinterpret_cast<HDC>(wParam));
        break;
    case WM_ACTIVATE:
        OnActivate(window, wParam);
        break;
    case WM_SETFOCUS:
        OnSetFocus(window);
        return 0;
    case WM_GETDPISCALEDSIZE:
        *reinterpret_cast<SIZE*>(lParam) = MainWindowOuterSize(static_cast<UINT>(wParam));
        return TRUE;
    case WM_DPICHANGED:
        OnDpiChanged(window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY:
        RemoveTrayIcon(window);
        return 0;
    case WM_NCDESTROY:
        mainWindow = nullptr;
        OnProgramWindowGone();
        break;
    default:
        if (message == TaskbarCreatedMessage()) PutUpTrayIcon(window);
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SetWindowIcons(HINSTANCE instance, HWND window)
{
    auto load = [instance](int size) {
        return static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(IDI_GLIMVANE), IMAGE_ICON, size, size, 0));
    };
    bigIcon.reset(load(GetSystemMetrics(SM_CXICON)));
    smallIcon.reset(load(GetSystemMetrics(SM_CXSMICON)));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
}

HWND CreateControl(HINSTANCE instance, HWND window, const layout::Control& control)
{
    RECT at = layout::ControlRect(control, layoutDpi);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (control.tabStop) style |= WS_TABSTOP;
    if (!control.enabled) style |= WS_DISABLED;
    DWORD exStyle = 0;
    const wchar_t* className = L"STATIC";
    switch (control.kind) {
    case layout::ControlKind::Edit:
        className = L"EDIT";
        style |= ES_LEFT | ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
    case layout::ControlKind::Button:
        className = L"BUTTON";
        style |= BS_PUSHBUTTON | BS_CENTER | BS_VCENTER | BS_MULTILINE;
        break;
    case layout::ControlKind::Label:
        // One line, left-aligned and vertically centred, "&" drawn as is, cut off at the right
        // edge. A standard static control, so that screen readers take it as a caption.
        style |= SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    }
    HWND handle = CreateWindowExW(exStyle, className, control.text, style, at.left, at.top,
                                  at.right - at.left, at.bottom - at.top, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                  instance, nullptr);
    if (handle == nullptr) return nullptr;
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    if (control.kind == layout::ControlKind::Edit) SendMessageW(handle, EM_LIMITTEXT, 0, 0);
    return handle;
}
} // namespace

namespace {
// The window alone, hidden, at its place and size for the DPI of its monitor.
HWND CreateFrame(HINSTANCE instance, HWND owner)
{
    if (!RegisterMainWindowClass(instance)) return nullptr;
    POINT at =
        layout::CentredPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    HWND window =
        CreateWindowExW(0, kMainWindowClass, layout::kCaption, layout::kStyle, at.x, at.y,
                        layout::kWidth, layout::kHeight, owner, nullptr, instance, nullptr);
    if (window == nullptr) return nullptr;
    // Laid out for the DPI of the monitor it was made on, and centred at its size there.
    layoutDpi = DpiOfWindow(window);
    font = DpiFont(layoutDpi);
    const SIZE size = MainWindowOuterSize(layoutDpi);
    at =
        layout::CentredPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), size);
    RECT outer;
    GetWindowRect(window, &outer);
    if (outer.left != at.x || outer.top != at.y || outer.right - outer.left != size.cx ||
        outer.bottom - outer.top != size.cy)
        MoveWindow(window, at.x, at.y, size.cx, size.cy, FALSE);
    SetWindowIcons(instance, window);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    return window;
}

// The controls, in their stacking order; destroys the window when one cannot be created.
bool AddControls(HINSTANCE instance, HWND window)
{
    for (const layout::Control& control : layout::kControls) {
        if (CreateControl(instance, window, control) == nullptr) {
            DestroyWindow(window);
            return false;
        }
    }
    // Each control goes on top of the ones created before it.
    for (const layout::Control& control : layout::kControls)
        SetWindowPos(GetDlgItem(window, control.id), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const layout::Control& control : layout::kControls)
        ShowWindow(GetDlgItem(window, control.id), SW_SHOWNA);

    mainWindow = window;
    SetCommandBoxes(&MainWindowCommandBoxes());
    return true;
}
} // namespace

HWND CreateMainWindow(HINSTANCE instance, HWND owner)
{
    HWND window = CreateFrame(instance, owner);
    return window != nullptr && AddControls(instance, window) ? window : nullptr;
}

bool LoadMainWindow(HINSTANCE instance)
{
    HWND window = CreateFrame(instance, ToolkitWindow());
    if (window == nullptr) return false;
    // The created event runs before the controls are made: the first of them loads the common
    // controls and the visual styles, the slowest part of the start, and the hotkeys need none
    // of it. A press meanwhile waits in the queue until the message loop runs, when the
    // controls are there.
    OnCreated(window);
    if (!IsWindow(window)) return true;
    if (!AddControls(instance, window)) return false;
    ShowWindow(window, SW_SHOW);
    if (!SetTimer(window, kTrayIconTimer, 0, nullptr)) PutUpTrayIcon(window);
    return true;
}

HWND MainWindow()
{
    return mainWindow;
}

void DestroyMainWindow()
{
    if (mainWindow != nullptr) DestroyWindow(mainWindow);
    bigIcon.reset();
    smallIcon.reset();
    font = DpiFont();
}

bool PreTranslateMainWindowKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN || mainWindow == nullptr) return false;
    if (message.hwnd != mainWindow && !IsChild(mainWindow, message.hwnd)) return false;
    if (!IsWindowEnabled(message.hwnd)) return false;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0)
        return false;
    switch (message.wParam) {
    case VK_TAB:
        if (HWND next = NextFocusable(mainWindow, GetFocus())) SetFocus(next);
        return true;
    case VK_ESCAPE:
        SendMessageW(mainWindow, WM_CLOSE, 0, 0);
        return true;
    default:
        return false; // Enter has no default button to press; everything else is the control's
    }
}
