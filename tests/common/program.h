#pragma once

// Other programs started by a test, and their top-level windows.

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// Where the built programs lie: beside the program that runs.
std::wstring ProgramPath(const wchar_t* name);

class Program {
  public:
    // Starts the program with the given command-line arguments and, unless told not to, waits
    // until it is ready for input.
    explicit Program(const wchar_t* name, const std::wstring& arguments = L"",
                     bool waitUntilReady = true);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program(); // terminates it if it is still running

    DWORD id() const { return process_.dwProcessId; }
    HANDLE handle() const { return process_.hProcess; }
    bool started() const { return process_.hProcess != nullptr; }
    // Waits for the process to end; its exit code, or STILL_ACTIVE when it did not end in time.
    DWORD WaitForExit(DWORD milliseconds = 5000);
    // A top-level window of this process with the given class and caption, waiting for it.
    HWND FindWindowOf(const wchar_t* className, const wchar_t* caption,
                      DWORD milliseconds = 5000) const;

  private:
    PROCESS_INFORMATION process_ = {};
};

// How many threads the process has now; -1 when that cannot be told.
int ThreadCount(DWORD processId);

// Samples a process's thread count on a thread of its own until stopped.
class ThreadSampler {
  public:
    explicit ThreadSampler(DWORD processId);
    ThreadSampler(const ThreadSampler&) = delete;
    ThreadSampler& operator=(const ThreadSampler&) = delete;
    ~ThreadSampler() { Stop(); }

    void Stop();
    int peak() const { return peak_; }
    int samples() const { return samples_; }

  private:
    static DWORD WINAPI Run(LPVOID parameter);

    DWORD processId_;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> peak_{0};
    std::atomic<int> samples_{0};
};

// The top-level windows of the process with the given class and caption, as they are now.
std::vector<HWND> TopLevelWindowsOf(DWORD processId, const wchar_t* className,
                                    const wchar_t* caption);
