// The soak's zoo: one kind of window that real programs have, in a process of its own, doing
// what such programs do on their own (hanging, vanishing and coming back, hiding to their tray,
// changing their own extended style, redrawing a per-pixel layered window), on its own timers
// and on the soak's commands. Argument: the kind's name (zoo::kKinds). What its program did is
// kept in the shared record (zoo_record.h) for the soak's checks.

#include "tests/common/test_windows.h"
#include "tests/soak/zoo_record.h"

#include <shellapi.h>

#include <algorithm>
#include <new>
#include <string>

namespace {
constexpr wchar_t kZooClass[] = L"GlimvaneSoakZoo";
constexpr wchar_t kControlClass[] = L"GlimvaneSoakZooControl";
// A terminal's character cell.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr COLORREF kKeyColour = RGB(255, 0, 255);
constexpr BYTE kOwnAlpha = 204;
constexpr int kListItems = 40;
// Bigger than any screen here; keeps a window grown beyond reason from costing a huge bitmap.
constexpr int kLargestDrawing = 4096;

// The zoo's own timers, on the control window.
enum Timer : UINT_PTR {
    kRedrawTimer = 1,
    kOwnToggleTimer,
    kOwnStyleTimer,
    kRebirthTimer,
    kComeBackTimer
};
constexpr UINT kRedrawPeriod = 250;
constexpr UINT kOwnTogglePeriod = 500;
constexpr UINT kOwnStylePeriod = 1100;
constexpr UINT kRebirthPeriod = 2300;
constexpr UINT kRebirthAbsence = 300;

struct Child {
    const wchar_t* className;
    RECT at;
    DWORD style;
    DWORD exStyle;
};
// The form's controls, in the order of its window names.
constexpr Child kFormChildren[] = {
    {L"EDIT", {10, 10, 150, 34}, ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
    {L"BUTTON", {160, 10, 300, 40}, BS_PUSHBUTTON, 0},
    // No LBS_NOINTEGRALHEIGHT: the list box rounds its height to whole items.
    {L"LISTBOX", {10, 50, 300, 200}, WS_VSCROLL | LBS_NOTIFY, WS_EX_CLIENTEDGE},
};

struct Watched {
    HWND window = nullptr;
    WNDPROC previous = nullptr; // null for the zoo's own class
};

std::wstring kindName;
RECT home = {};
zoo::Record* record = nullptr;
HWND control = nullptr;
Watched watched[zoo::kMaxWindows];
bool frozen = false;
UINT armedHang = 0;
UINT_PTR styleFlips = 0;

bool Is(const wchar_t* name)
{
    return kindName == name;
}

HWND Main()
{
    return watched[0].window;
}

int Slot(HWND window)
{
    for (int i = 0; i < zoo::kMaxWindows; ++i)
        if (watched[i].window == window && window != nullptr) return i;
    return -1;
}

void Changed()
{
    ++record->changes;
}

// An act of its program's own: until it is over, what the record says and what the window
// shows may differ, and a reader waits.
class OwnAct {
  public:
    OwnAct() { record->acting = 1; }
    ~OwnAct()
    {
        Changed();
        record->acting = 0;
    }
    OwnAct(const OwnAct&) = delete;
    OwnAct& operator=(const OwnAct&) = delete;
};

void Hang(UINT milliseconds)
{
    record->busy = 1;
    ++record->hangs;
    Sleep(milliseconds);
    record->busy = 0;
}

// The sulky kind answers every question, but hangs inside the messages that showing and
// restyling it send, while it is armed.
void HangIfArmed()
{
    if (record->armed == 0) return;
    --record->armed;
    Hang(armedHang);
}

int RoundDownToCells(int size, int cell)
{
    return size < cell ? cell : size / cell * cell;
}

// A terminal's size: the client area in whole character cells, rounded down.
void SnapToCells(HWND window, WINDOWPOS& position)
{
    if ((position.flags & SWP_NOSIZE) != 0 || IsIconic(window)) return;
    RECT outer = {}, client = {};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    int frameWidth = outer.right - outer.left - client.right;
    int frameHeight = outer.bottom - outer.top - client.bottom;
    position.cx = frameWidth + RoundDownToCells(position.cx - frameWidth, kCellWidth);
    position.cy = frameHeight + RoundDownToCells(position.cy - frameHeight, kCellHeight);
}

void SnapSizingToCells(HWND window, RECT& outer)
{
    WINDOWPOS position = {};
    position.cx = outer.right - outer.left;
    position.cy = outer.bottom - outer.top;
    SnapToCells(window, position);
    outer.right = outer.left + position.cx;
    outer.bottom = outer.top + position.cy;
}

void LimitMaximised(MINMAXINFO& limits)
{
    const RECT place = zoo::MaximisedPlace();
    limits.ptMaxPosition = {place.left, place.top};
    limits.ptMaxSize = {place.right - place.left, place.bottom - place.top};
}

// Seen here rather than in WM_SHOWWINDOW, which a minimised window shown again does not get.
void NoteShowOrHide(int slot, const WINDOWPOS& position)
{
    if ((position.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0) return;
    // Alt+X shows a window with SW_RESTORE, which activates it; Glimvane gives a window back
    // without activating it. Only a show that the user asked for undoes its program's own hide.
    if ((position.flags & SWP_SHOWWINDOW) && (position.flags & SWP_NOACTIVATE) == 0)
        record->windows[slot].ownHidden = 0;
    Changed();
}

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int slot = Slot(window);
    switch (message) {
    case WM_SHOWWINDOW:
        if (slot == 0 && Is(L"sulky")) HangIfArmed();
        break;
    case WM_STYLECHANGING:
        if (slot == 0 && Is(L"sulky")) HangIfArmed();
        break;
    case WM_WINDOWPOSCHANGING:
        if (slot >= 0) NoteShowOrHide(slot, *reinterpret_cast<WINDOWPOS*>(lParam));
        if (Is(L"cells")) SnapToCells(window, *reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    case WM_WINDOWPOSCHANGED:
        // Shown or hidden now: a reader that read the record before must read again.
        if (slot >= 0 &&
            (reinterpret_cast<WINDOWPOS*>(lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
            Changed();
        break;
    case WM_SIZING:
        if (Is(L"cells")) SnapSizingToCells(window, *reinterpret_cast<RECT*>(lParam));
        break;
    case WM_GETMINMAXINFO:
        if (Is(L"maximised")) LimitMaximised(*reinterpret_cast<MINMAXINFO*>(lParam));
        break;
    }
    WNDPROC next = slot >= 0 && watched[slot].previous ? watched[slot].previous : DefWindowProcW;
    return CallWindowProcW(next, window, message, wParam, lParam);
}

void Watch(int slot, HWND window, bool subclass)
{
    watched[slot].window = window;
    if (subclass)
        watched[slot].previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProc)));
    zoo::WindowRecord& entry = record->windows[slot];
    auto exStyle = static_cast<uint32_t>(GetWindowLongW(window, GWL_EXSTYLE));
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // A per-pixel layered window has no attributes of its own: the call fails for it.
    if ((exStyle & WS_EX_LAYERED) == 0 || !GetLayeredWindowAttributes(window, &key, &alpha, &flags))
        flags = 0;
    entry.exStyle = exStyle;
    entry.layered = flags;
    entry.colourKey = key;
    entry.alpha = alpha;
    entry.ownHidden = 0;
    entry.ownHideTick = 0;
    entry.handle = zoo::ToBits(window);
}

void Redraw()
{
    HWND window = Main();
    if (!Is(L"perpixel") || window == nullptr) return;
    RECT outer = {};
    GetWindowRect(window, &outer);
    SIZE size = {std::min<LONG>(std::max<LONG>(outer.right - outer.left, 1), kLargestDrawing),
                 std::min<LONG>(std::max<LONG>(outer.bottom - outer.top, 1), kLargestDrawing)};
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    BOOL drawn = FALSE;
    if (bitmap != nullptr) {
        // Premultiplied: an opaque teal body in a half-transparent border.
        auto* pixels = static_cast<uint32_t*>(bits);
        for (LONG y = 0; y < size.cy; ++y)
            for (LONG x = 0; x < size.cx; ++x) {
                bool border = x < 8 || y < 8 || x >= size.cx - 8 || y >= size.cy - 8;
                pixels[y * size.cx + x] = border ? 0x80004040u : 0xFF008080u;
            }
        HGDIOBJ old = SelectObject(memory, bitmap);
        POINT origin = {0, 0};
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        drawn = UpdateLayeredWindow(window, screen, nullptr, &size, memory, &origin, 0, &blend,
                                    ULW_ALPHA);
        DWORD error = drawn ? 0 : std::max<DWORD>(GetLastError(), 1);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        record->lastRedrawError = error;
    } else {
        record->lastRedrawError = std::max<DWORD>(GetLastError(), 1);
    }
    if (!drawn) ++record->redrawFailures;
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ++record->redraws;
}

HWND MakeOwnWindow(const wchar_t* caption, RECT outer, DWORD style, DWORD exStyle, HWND owner,
                   HMENU menu)
{
    return CreateWindowExW(exStyle, kZooClass, caption, style, outer.left, outer.top,
                           outer.right - outer.left, outer.bottom - outer.top, owner, menu,
                           GetModuleHandleW(nullptr), nullptr);
}

void MakeFormChildren(HWND form)
{
    for (int i = 0; i < static_cast<int>(std::size(kFormChildren)); ++i) {
        const Child& child = kFormChildren[i];
        HWND made = CreateWindowExW(
            child.exStyle, child.className, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | child.style,
            child.at.left, child.at.top, child.at.right - child.at.left,
            child.at.bottom - child.at.top, form, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (i == 2)
            for (int item = 1; item <= kListItems; ++item)
                SendMessageW(made, LB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>((L"line " + std::to_wstring(item)).c_str()));
        Watch(i + 1, made, true);
    }
}

void MakeWindows()
{
    OwnAct act;
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    DWORD exStyle = 0;
    HMENU menu = nullptr;
    if (Is(L"perpixel")) {
        style = WS_POPUP;
        exStyle = WS_EX_LAYERED;
    }
    if (Is(L"colourkey") || Is(L"translucent")) exStyle = WS_EX_LAYERED;
    if (Is(L"toolwin")) exStyle = WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES;
    if (Is(L"plain")) {
        // A menu bar, which wraps when the window is made narrow.
        menu = CreateMenu();
        for (const wchar_t* item : {L"&File", L"&Edit", L"&View", L"&Window", L"&Help"})
            AppendMenuW(menu, MF_STRING, 1, item);
    }
    HWND window = MakeOwnWindow(kindName.c_str(), home, style, exStyle, nullptr, menu);
    if (Is(L"colourkey")) SetLayeredWindowAttributes(window, kKeyColour, 0, LWA_COLORKEY);
    if (Is(L"translucent")) SetLayeredWindowAttributes(window, 0, kOwnAlpha, LWA_ALPHA);
    Watch(0, window, false);
    if (Is(L"form")) MakeFormChildren(window);
    if (Is(L"perpixel")) Redraw();
    int show = SW_SHOWNOACTIVATE;
    if (Is(L"maximised")) show = SW_SHOWMAXIMIZED;
    if (Is(L"minimised")) show = SW_SHOWMINNOACTIVE;
    ShowWindow(window, show);
    if (Is(L"owner")) {
        HWND popup =
            MakeOwnWindow(L"owner.popup", zoo::PopupHome(),
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, window, nullptr);
        Watch(1, popup, false);
        ShowWindow(popup, SW_SHOWNOACTIVATE);
    }
}

void Vanish(UINT milliseconds)
{
    if (frozen || Main() == nullptr) return;
    OwnAct act;
    for (int i = 0; i < zoo::kMaxWindows; ++i)
        record->windows[i].handle = 0;
    HWND window = Main();
    for (Watched& entry : watched)
        entry = {};
    DestroyWindow(window); // its children and owned windows go with it
    SetTimer(control, kComeBackTimer, milliseconds, nullptr);
}

void ComeBack()
{
    KillTimer(control, kComeBackTimer);
    if (Main() == nullptr) MakeWindows();
}

// As a program that hides to its tray and comes back from it.
void OwnToggle()
{
    HWND window = Main();
    if (window == nullptr) return;
    OwnAct act;
    if (IsWindowVisible(window)) {
        ShowWindow(window, SW_HIDE);
        record->windows[0].ownHideTick = GetTickCount();
        record->windows[0].ownHidden = 1;
    } else {
        ShowWindow(window, SW_SHOWNA);
        record->windows[0].ownHidden = 0;
    }
}

void OwnExStyle(DWORD bit)
{
    HWND window = Main();
    if (window == nullptr) return;
    OwnAct act;
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) ^ bit);
    record->windows[0].exStyle ^= bit;
}

void GoHome()
{
    HWND window = Main();
    if (window == nullptr || IsIconic(window) || IsZoomed(window)) return;
    OwnAct act;
    auto place = [](HWND placed, RECT at) {
        SetWindowPos(placed, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(window, home);
    if (Is(L"owner") && watched[1].window != nullptr) place(watched[1].window, zoo::PopupHome());
    if (Is(L"form"))
        for (int i = 0; i < static_cast<int>(std::size(kFormChildren)); ++i)
            place(watched[i + 1].window, kFormChildren[i].at);
}

void Freeze()
{
    frozen = true;
    for (UINT_PTR timer : {kOwnToggleTimer, kOwnStyleTimer, kRebirthTimer})
        KillTimer(control, timer);
    record->armed = 0;
    ComeBack();
}

void OnTimer(UINT_PTR timer)
{
    switch (timer) {
    case kRedrawTimer:
        Redraw();
        break;
    case kOwnToggleTimer:
        OwnToggle();
        break;
    case kOwnStyleTimer:
        OwnExStyle(++styleFlips % 2 ? WS_EX_TOOLWINDOW : WS_EX_ACCEPTFILES);
        break;
    case kRebirthTimer:
        Vanish(kRebirthAbsence);
        break;
    case kComeBackTimer:
        ComeBack();
        break;
    }
}

LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case zoo::kHang:
        Hang(static_cast<UINT>(wParam));
        return 0;
    case zoo::kVanish:
        Vanish(static_cast<UINT>(wParam));
        return 0;
    case zoo::kOwnToggle:
        OwnToggle();
        return 0;
    case zoo::kOwnExStyle:
        OwnExStyle(static_cast<DWORD>(wParam));
        return 0;
    case zoo::kGoHome:
        GoHome();
        return 0;
    case zoo::kArm:
        armedHang = static_cast<UINT>(lParam);
        if (Is(L"sulky") && !frozen) record->armed = static_cast<uint32_t>(wParam);
        return 0;
    case zoo::kRedraw:
        Redraw();
        return 0;
    case zoo::kFreeze:
        Freeze();
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

zoo::Record* ShareRecord()
{
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(zoo::Record),
                           zoo::RecordName(GetCurrentProcessId()).c_str());
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(zoo::Record));
    return view != nullptr ? new (view) zoo::Record : nullptr;
}

void StartOwnTimers()
{
    if (Is(L"perpixel")) SetTimer(control, kRedrawTimer, kRedrawPeriod, nullptr);
    if (Is(L"tray")) SetTimer(control, kOwnToggleTimer, kOwnTogglePeriod, nullptr);
    if (Is(L"toolwin")) SetTimer(control, kOwnStyleTimer, kOwnStylePeriod, nullptr);
    if (Is(L"phoenix")) SetTimer(control, kRebirthTimer, kRebirthPeriod, nullptr);
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count != 2) return 2;
    kindName = arguments[1];
    const zoo::Kind* kind = nullptr;
    for (const zoo::Kind& candidate : zoo::kKinds)
        if (kindName == candidate.name) kind = &candidate;
    if (kind == nullptr) return 2;
    home = zoo::Home(static_cast<int>(kind - zoo::kKinds));
    record = ShareRecord();
    if (record == nullptr) return 3;
    RegisterWindowClass(kZooClass, WatchProc);
    RegisterWindowClass(kControlClass, ControlProc);
    control = CreateWindowExW(0, kControlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    MakeWindows();
    StartOwnTimers();
    record->control = zoo::ToBits(control);
    record->ready = 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
