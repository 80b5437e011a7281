#pragma once

// Real windows for tests, and the waiting that goes with them.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A window of the test's own: destroyed when the holder goes.
class TestWindow {
  public:
    TestWindow() = default;
    explicit TestWindow(HWND window) : window_(window) {}
    TestWindow(TestWindow&& other) noexcept : window_(other.window_) { other.window_ = nullptr; }
    TestWindow& operator=(TestWindow&& other) noexcept;
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow();

    HWND get() const { return window_; }
    operator HWND() const { return window_; }

  private:
    HWND window_ = nullptr;
};

// A window class of the test's own, with an arrow cursor and the window colour as background.
ATOM RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

// A plain top-level window at the given outer rectangle, shown without being activated unless
// asked. `owner` makes it an owned window.
TestWindow MakeTopLevel(RECT outer, DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0,
                        HWND owner = nullptr, bool withMenu = false);

// A child control of the given window class ("BUTTON", "EDIT", ...) in the parent's client area.
HWND MakeChild(HWND parent, const wchar_t* className, RECT at, DWORD style = 0);

// Handles the calling thread's messages for the given time.
void PumpMessages(DWORD milliseconds);

// Pumps messages until the condition holds or the time is up; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = 3000);

RECT WindowRect(HWND window);
RECT ClientRect(HWND window);
// The top-left corner as MoveWindow sees it: a child's in its parent's client area.
POINT PositionInParent(HWND window);

// The children of `parent`, top of the stacking order first.
std::vector<HWND> Children(HWND parent);
// The child whose top-left corner lies at the given point of the parent's client area.
HWND ChildAt(HWND parent, int x, int y);
// The alpha of a layered window, or -1 while it has none.
int Alpha(HWND window);

// How many of the marks that Glimvane writes on a window it changed the window carries.
int MarksOn(HWND window);

// Another process's edit box text, read and set the way the window manager allows.
std::wstring WindowText(HWND window);
void SetText(HWND window, const std::wstring& text);

// Whether the notification area holds an icon for this window and identifier: modifying an
// icon with no flags changes nothing, and fails when there is no such icon.
bool HasTrayIcon(HWND window, UINT id = 100); // 100 is the identifier of Glimvane's icon

// Windows lets a process set the foreground window only in a few cases, one of which is that it
// sent the last input event; a test started from a console in the background (a CI runner's,
// whose own console window holds the foreground) has no other. These give it that right with an
// input that changes nothing: a mouse move by no distance.
void TakeTheRightToSetTheForeground();
// Brings the window to the foreground, as a user's click would, and waits until it is there.
bool BringToForeground(HWND window);

// A click of the left or right mouse button wherever the pointer is, as the mouse sends it.
void Click(bool right = false);

// One key event, as the keyboard sends it.
void SendKey(WORD key, bool up);

// Keys as the user would press them, one after the other, 20 ms apart (Wine drops keys sent
// faster in bursts). Modifiers are pressed first and released last.
void PressKeys(std::initializer_list<WORD> keys);

// Moving the pointer into another window, or the keyboard to another window, makes X report
// the keyboard's state again, and Wine then releases every modifier that X does not see held,
// an Alt pressed through SendInput included. The report must be handled before the next hotkey
// goes in, or that press loses its Alt and types a letter into whatever has the keyboard.
void LetTheKeyboardStateSettle();
// Alt with the key, after the keyboard state has settled.
void PressHotkey(WORD key);
// Alt held down over a run of presses, as a user does who sweeps the opacity; `pace` lies
// between any two key events. No message is handled meanwhile, so none of the caller's windows
// can vanish from under the pointer, and take the held Alt with it, before all keys are in.
// `afterEachPress`, if any, runs after each key's release.
void PressWithAltHeld(const std::vector<WORD>& keys, DWORD pace,
                      const std::function<void()>& afterEachPress = {});
