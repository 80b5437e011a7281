#pragma once

// Hotkey presses sent to the measured programs, and the window they act on.

#include "programs.h"
#include "tests/common/test_windows.h"

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

// One SendInput of the keys, each pressed (false) or released (true).
void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys);

// A plain top-level window on a thread of its own that keeps handling messages, as another
// program's window would: the measured program's calls on it never wait for the driver.
class TargetWindow {
  public:
    TargetWindow();
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;
    ~TargetWindow();

    HWND get() const { return window_; }
    // The alpha that GetLayeredWindowAttributes reports, or -1 while the window has none. One
    // call only, unlike the tests' Alpha: every look adds to the latency it times.
    int Alpha() const;
    bool Visible() const { return IsWindowVisible(window_) != FALSE; }
    POINT Centre() const;

  private:
    static DWORD WINAPI Run(LPVOID parameter);

    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

// Alt+key in one SendInput, then waits for `done`, looked at every `pollMicroseconds`. The time
// from just before SendInput to the first look that sees it, or nothing when it never came.
std::optional<double> TimedPress(WORD key, const std::function<bool()>& done, double timeoutMs,
                                 double pollMicroseconds);

// A press and the moment after, with no clock.
void SlowPress(WORD key);

// Moving the pointer makes Wine re-read the keyboard from X and release the modifiers X does
// not see held, an Alt sent through SendInput included; let that pass, then press Alt once
// alone so the next press meets a settled state.
void AimAt(const TargetWindow& target);

// A freshly started program with the pointer on a fresh target, locked by a first press of
// `lockKey` that must bring `locked` about.
struct HotkeySession {
    HotkeySession(const ProgramInfo& program, WORD lockKey,
                  const std::function<bool(const TargetWindow&)>& locked);

    TargetWindow target;
    Process process;
    std::string error; // empty when the session is ready
};

// After a timed press that got no answer: counts it, and gives the program up with an error
// after more than 20 (false), or else lets things settle and aims at the target again (true).
bool CarryOnAfterTimeout(const ProgramInfo& program, const TargetWindow& target, int& timeouts,
                         std::string& error);

// Runs `round` on each program twice, taking turns (first, second, ..., first, second, ...) so
// that any drift of the machine falls on all of them, the presses shared between the rounds.
void TakeTurns(std::initializer_list<const ProgramInfo*> programs, int presses,
               const std::function<void(const ProgramInfo& program, int presses)>& round);

// Polled this often while a press is timed.
inline constexpr double kPollMicroseconds = 50;
