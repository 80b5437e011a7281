/*
 * Starts built test programs that lie beside the running one, and watches them. A Program owns the
 * process and thread handles from CreateProcessW and terminates a still-running process when it is
 * destroyed. Exit and window searches poll through WaitUntil. ThreadSampler counts the process's
 * threads from a Toolhelp snapshot every 5 ms on its own thread, keeping the peak, until Stop sets
 * the flag and joins it.
 */
#include "tests/common/program.h"

#include "tests/common/test_windows.h"

#include <tlhelp32.h>

#include <algorithm>

std::wstring ProgramPath(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // When the path has no separator, find_last_of gives npos and npos + 1 wraps to 0, so the bare
    // name is returned.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

Program::Program(const wchar_t* name, const std::wstring& arguments, bool waitUntilReady)
{
    // The quotes keep a path with spaces as one argument.
    std::wstring commandLine = L"\"" + ProgramPath(name) + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // As Explorer lets a program that the user starts bring its window to the front.
    TakeTheRightToSetTheForeground();
    AllowSetForegroundWindow(ASFW_ANY);
    // On failure process_ is cleared, so started() is false and the destructor does nothing.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
        process_ = {};
    else if (waitUntilReady)
        WaitForInputIdle(process_.hProcess, 5000);
}

Program::~Program()
{
    if (process_.hProcess == nullptr) return;
    // Only a process that is still running is terminated, and the wait lets it end before its
    // handles are closed.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

DWORD Program::WaitForExit(DWORD milliseconds)
{
    WaitUntil([&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; },
              milliseconds);
    // The code stays STILL_ACTIVE when the process has not ended, since that is what
    // GetExitCodeProcess reports for a running one.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

HWND Program::FindWindowOf(const wchar_t* className, const wchar_t* caption,
                           DWORD milliseconds) const
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            std::vector<HWND> windows = TopLevelWindowsOf(id(), className, caption);
            if (!windows.empty()) found = windows.front();
            return found != nullptr;
        },
        milliseconds);
    return found;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const wchar_t* className,
                                    const wchar_t* caption)
{
    std::vector<HWND> windows;
    // Each FindWindowExW call carries on after the last match, so every matching top-level window
    // is visited once.
    for (HWND window = FindWindowExW(nullptr, nullptr, className, caption); window != nullptr;
         window = FindWindowExW(nullptr, window, className, caption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) windows.push_back(window);
    }
    return windows;
}

int ThreadCount(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId) ++count;
    CloseHandle(snapshot);
    return count;
}

ThreadSampler::ThreadSampler(DWORD processId) : processId_(processId)
{
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

void ThreadSampler::Stop()
{
    if (thread_ == nullptr) return;
    stop_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}

DWORD WINAPI ThreadSampler::Run(LPVOID parameter)
{
    auto* self = static_cast<ThreadSampler*>(parameter);
    while (!self->stop_) {
        int count = ThreadCount(self->processId_);
        // A failed snapshot's -1 never raises the peak above its starting 0.
        self->peak_ = std::max(self->peak_.load(), count);
        ++self->samples_;
        Sleep(5);
    }
    return 0;
}
