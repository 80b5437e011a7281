#pragma once

// The real glimvane.exe as the soak drives it from outside: started, typed into, ended from its
// tray menu, killed and crashed, with its threads and memory watched while it runs.

#include "tests/common/program.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// How a run of Glimvane ended, as seen from outside.
struct Ending {
    bool gone = false;         // the process ended within the time allowed
    DWORD code = STILL_ACTIVE; // its exit code, once it ended
    DWORD milliseconds = 0; // from the ask to the end (or to when the soak gave up and killed it)
};

class GlimvaneProcess {
  public:
    // Starts it and waits for its main window; false when that did not show in time.
    bool Start();
    bool running() const;
    DWORD id() const { return program_ ? program_->id() : 0; }
    DWORD startMilliseconds() const { return startMilliseconds_; }
    // Why the process could not be made at all; 0 when it was.
    DWORD startError() const { return startError_; }

    // The tray menu's exit command, a kill, or a thread that jumps nowhere.
    Ending EndFromTray();
    Ending Kill();
    Ending Crash();
    // When the process ended on its own, how; null while it runs.
    bool EndedByItself(DWORD& code) const;

    // Its edit boxes, without waiting on it for long; false when it did not answer.
    bool TypeSize(const std::wstring& width, const std::wstring& height);
    bool EmptyTargetBox();
    // The handle in the target box, null when it is empty or could not be read.
    HWND LockedWindow() const;

    // Closes its message boxes; the texts of those that are not the box asking for a size.
    std::vector<std::wstring> CloseMessageBoxes(int& sizeBoxes);

    // Threads and memory: sampled while it runs; the bounds are checked by the caller.
    void SampleMemory();
    int threadsAtStart() const { return threadsAtStart_; }
    int peakThreads() const { return sampler_ ? sampler_->peak() : peakThreads_; }
    SIZE_T memoryAtStart() const { return memoryAtStart_; }
    SIZE_T peakMemory() const { return peakMemory_; }

  private:
    Ending WaitForEnd(DWORD asked);
    HWND Box(int x, int y) const;
    bool SetBoxText(HWND box, const std::wstring& text);
    SIZE_T PrivateMemory() const;

    std::unique_ptr<Program> program_;
    std::unique_ptr<ThreadSampler> sampler_;
    HWND mainWindow_ = nullptr;
    DWORD startMilliseconds_ = 0;
    DWORD startError_ = 0;
    int threadsAtStart_ = 0;
    int peakThreads_ = 0;
    SIZE_T memoryAtStart_ = 0;
    SIZE_T peakMemory_ = 0;
};
