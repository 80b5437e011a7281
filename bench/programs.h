#pragma once

// The programs the driver starts, and what it reads of a running one from outside.

#include "tests/common/program.h"

#include <windows.h>

#include <string>
#include <vector>

struct ProgramInfo {
    const wchar_t* exe;
    const wchar_t* windowClass;
    const wchar_t* caption;
    const char* label;
};

inline constexpr ProgramInfo kGlimvane = {L"glimvane.exe", L"GlimvaneMain", L"Glimvane",
                                          "Glimvane"};
inline constexpr ProgramInfo kBaseline = {L"baseline_window.exe", L"GlimvaneBaseline", L"Baseline",
                                          "empty window"};
inline constexpr ProgramInfo kStyled = {L"styled_window.exe", L"GlimvaneStyled", L"Styled",
                                        "styled window"};
inline constexpr ProgramInfo kFloor = {L"floor_hotkey.exe", L"GlimvaneFloor", L"Floor", "floor"};
inline constexpr ProgramInfo kThreadFloor = {L"thread_floor.exe", L"GlimvaneThreadFloor",
                                             L"Thread floor", "thread floor"};
inline constexpr ProgramInfo kHideFloor = {L"hide_floor.exe", L"GlimvaneHideFloor", L"Hide floor",
                                           "hide floor"};

// Every program here ends on this command to its main window, as Glimvane ends on its tray
// menu's exit.
inline constexpr WPARAM kExitCommand = 20001;

// Far from the main windows, which all sit in the middle of the 1366 x 768 screen.
inline constexpr POINT kRestingPointer = {20, 740};

class Process {
  public:
    explicit Process(const ProgramInfo& program);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { End(); } // in order; what did not end in time is terminated

    HANDLE handle() const { return process_.handle(); }
    DWORD id() const { return process_.id(); }
    HWND window() const { return window_; }
    double startedAt() const { return startedAt_; } // just before CreateProcessW
    double visibleAt() const { return visibleAt_; }

    // Looks every millisecond: a faster look would take the processor from the start-up it times.
    bool WaitForVisibleWindow(DWORD timeoutMs = 10000);
    // One look: true (and visibleAt() set) once the main window is visible.
    bool LookForVisibleWindow();

    // The orderly end; the exit code, or STILL_ACTIVE when it did not end in time.
    DWORD End(DWORD timeoutMs = 5000);

  private:
    HWND FindOwnWindow() const;

    ProgramInfo program_;
    double startedAt_; // taken before the process is made, so declared before it
    Program process_;
    HWND window_ = nullptr;
    double visibleAt_ = 0;
};

SIZE_T WorkingSet(HANDLE process);
// Kernel plus user time from GetProcessTimes (which does not advance under Wine, see README).
double CpuMs(HANDLE process);
// The handles the process holds; -1 where the system cannot tell.
long HandleCount(HANDLE process);
// GR_GDIOBJECTS or GR_USEROBJECTS; Wine's GetGuiResources is a stub that always says 0.
long GuiObjects(HANDLE process, DWORD kind);
// The process's windows, top-level and child: the USER objects that can be seen from outside.
long WindowCount(DWORD processId);
// The DLLs a process has loaded, by file name in lower case, sorted.
std::vector<std::wstring> ModuleNames(DWORD processId);
// What starting and joining one thread costs here: median of 30.
double ThreadRoundTripMs();
