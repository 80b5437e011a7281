#pragma once

// Other programs' windows as the probe plays them, and the fixture of the hotkey tests.

#include "tests/e2e/probe.h"

#include <string>
#include <vector>

inline constexpr wchar_t kInfoCaption[] = L"信息：";
inline constexpr wchar_t kErrorCaption[] = L"错误";
inline constexpr wchar_t kMissingSizeText[] = L"请先填写窗口尺寸";
inline constexpr UINT kExitCommand = 20001;
// Places taken from the screen's size, clear of the band in the middle of the screen where
// Glimvane's own window opens: one window at the top left, one at the top right, and one below
// that, each up to 400 x 300.
RECT TargetPlace(); // top left
RECT OtherPlace();  // top right
RECT ThirdPlace();  // below it
// Near the bottom right corner of the screen, clear of all three (and of a taskbar there).
POINT FarCorner();

bool HasClientSize(HWND window, int width, int height);
bool HasClientSize(HWND window, RECT client);
POINT ClientOrigin(HWND window);
// Halfway between the window's top edge and its client area: inside the caption.
POINT TitleBarPoint(HWND window);
POINT CentreOf(HWND window);
void PointAt(POINT point);
bool TakesTheKeyboard(HWND window);
// Escape reaches a main window only while it has the keyboard.
void HideWithEscape(HWND window);
// Sets and reads back an edit box's text without hanging the probe when its thread does not
// answer.
bool AnswersTextRequests(HWND box, const std::wstring& text);
std::wstring MessageBoxText(HWND box);

// Counts the hides and shows that ShowWindow brings one of the probe's windows.
class VisibilityLog {
  public:
    explicit VisibilityLog(HWND window) : window_(window)
    {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        previous_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure)));
    }
    VisibilityLog(const VisibilityLog&) = delete;
    VisibilityLog& operator=(const VisibilityLog&) = delete;
    ~VisibilityLog()
    {
        if (IsWindow(window_))
            SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    }

    int hides = 0;
    int shows = 0;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* log = reinterpret_cast<VisibilityLog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A non-zero lParam reports a change that ShowWindow did not make (an owner minimised).
        if (message == WM_SHOWWINDOW && lParam == 0) ++(wParam ? log->shows : log->hides);
        return CallWindowProcW(log->previous_, window, message, wParam, lParam);
    }

    HWND window_;
    WNDPROC previous_ = nullptr;
};

// A top-level window on a thread of the probe that stops handling messages, as a hung program
// does, until it is released: from the start, or from when it is told to stall.
class StalledWindow {
  public:
    explicit StalledWindow(RECT outer, bool stalled = true) : outer_(outer)
    {
        if (stalled) SetEvent(stall_);
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(created_, 5000);
    }
    StalledWindow(const StalledWindow&) = delete;
    StalledWindow& operator=(const StalledWindow&) = delete;
    ~StalledWindow()
    {
        SetEvent(finish_);
        SetEvent(release_);
        WaitForSingleObject(thread_, 5000);
        for (HANDLE handle : {thread_, created_, stall_, stalling_, release_, finish_})
            CloseHandle(handle);
    }

    HWND get() const { return window_; }
    // Returns once the window's thread has stopped handling messages.
    void Stall()
    {
        ResetEvent(release_);
        SetEvent(stall_);
        WaitForSingleObject(stalling_, 5000);
    }
    void Release() { SetEvent(release_); }

  private:
    static DWORD WINAPI Run(LPVOID parameter)
    {
        auto* self = static_cast<StalledWindow*>(parameter);
        TestWindow window = MakeTopLevel(self->outer_);
        self->window_ = window;
        SetEvent(self->created_);
        while (WaitForSingleObject(self->finish_, 0) == WAIT_TIMEOUT) {
            if (WaitForSingleObject(self->stall_, 0) == WAIT_OBJECT_0) {
                ResetEvent(self->stall_);
                SetEvent(self->stalling_);
                WaitForSingleObject(self->release_, INFINITE);
                ResetEvent(self->stalling_);
            }
            PumpMessages(10);
        }
        return 0;
    }

    RECT outer_;
    HANDLE created_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stall_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stalling_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread_ = nullptr;
    HWND window_ = nullptr;
};

// A message-only window of the probe's that holds a hotkey and counts its presses.
class HotkeyHolder {
  public:
    HotkeyHolder()
    {
        static const ATOM windowClass =
            RegisterWindowClass(L"GlimvaneProbeHotkeyHolder", Procedure);
        window_ = CreateWindowExW(0, MAKEINTATOM(windowClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    HotkeyHolder(const HotkeyHolder&) = delete;
    HotkeyHolder& operator=(const HotkeyHolder&) = delete;
    ~HotkeyHolder()
    {
        UnregisterHotKey(window_, kId);
        DestroyWindow(window_);
    }

    bool Take(UINT modifiers, UINT key)
    {
        return RegisterHotKey(window_, kId, modifiers, key) != FALSE;
    }

    int presses = 0;

  private:
    static constexpr int kId = 1;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* holder = reinterpret_cast<HotkeyHolder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_HOTKEY && holder != nullptr) ++holder->presses;
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

LONG ExStyle(HWND window);
// Ends the program at once, as Task Manager does.
void Kill(Program& program);
// Crashes the program: a thread of its own that jumps nowhere, an access violation nothing
// handles.
bool Crash(Program& program);

class HotkeyTest : public GlimvaneTest {
  protected:
    // Locks the window in the target box and presses the hotkey, as a user who points at it.
    void PressOn(HWND window, WORD key)
    {
        SetText(TargetBox(), HandleText(window));
        PressHotkey(key);
    }

    void HideWithAltX(HWND window)
    {
        PressOn(window, 'X');
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    }

    void FadeWithAltDown(HWND window)
    {
        PressOn(window, VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return Alpha(window) >= 0 && Alpha(window) < 255; }));
    }

    void TypeSize(const wchar_t* width, const wchar_t* height)
    {
        SetText(WidthBox(), width);
        SetText(HeightBox(), height);
    }

    std::vector<HWND> InfoBoxes() const { return BoxesOf(glimvane->id(), kInfoCaption); }

    bool StillRunning() const
    {
        return WaitForSingleObject(glimvane->handle(), 0) == static_cast<DWORD>(WAIT_TIMEOUT);
    }
};
