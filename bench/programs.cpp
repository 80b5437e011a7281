/*
 * Starts and ends one measured program, and reads from outside what the driver reports of a
 * running process: memory, processor time, handles, GUI objects, windows, loaded modules, and the
 * cost of a thread round trip. Process finds its main window by the class and caption of its
 * ProgramInfo, records when a look first saw it visible, and ends the program by posting
 * kExitCommand to that window before waiting for the exit code. Several readers answer 0, -1 or an
 * empty list when the system cannot tell, rather than failing.
 */
#include "programs.h"

#include "measuring.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cwctype>

Process::Process(const ProgramInfo& program)
    : program_(program), startedAt_(NowMs()), process_(program.exe, L"", false)
{
}

bool Process::WaitForVisibleWindow(DWORD timeoutMs)
{
    if (!process_.started()) return false;
    double deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        if (LookForVisibleWindow()) return true;
        // The one-millisecond wait is both the pause between looks and a check on the process:
        // once it has exited, the window can never show, so the wait gives up at once.
        if (WaitForSingleObject(process_.handle(), 1) == WAIT_OBJECT_0) return false;
    }
    return false;
}

bool Process::LookForVisibleWindow()
{
    HWND found = FindOwnWindow();
    // A window that is found but not yet shown leaves window_ and visibleAt_ untouched, so a later
    // look can still set them.
    if (found == nullptr || !IsWindowVisible(found)) return false;
    window_ = found;
    visibleAt_ = NowMs();
    return true;
}

DWORD Process::End(DWORD timeoutMs)
{
    if (!process_.started()) return STILL_ACTIVE;
    // Only a process still running gets the exit command; one that has already exited goes
    // straight to WaitForExit for its code.
    if (WaitForSingleObject(process_.handle(), 0) == WAIT_TIMEOUT) {
        // window_ is set only after a look found it visible, so otherwise the window is searched
        // for now; when none is found, the process is only waited for.
        HWND own = window_ != nullptr ? window_ : FindOwnWindow();
        if (own != nullptr) PostMessageW(own, WM_COMMAND, kExitCommand, 0);
    }
    return process_.WaitForExit(timeoutMs);
}

HWND Process::FindOwnWindow() const
{
    std::vector<HWND> windows = TopLevelWindowsOf(id(), program_.windowClass, program_.caption);
    return windows.empty() ? nullptr : windows.front();
}

SIZE_T WorkingSet(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
}

double CpuMs(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
    auto value = [](FILETIME time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
    };
    // FILETIME counts 100-nanosecond units, so dividing by 10,000 gives milliseconds: 150,000 of
    // kernel time plus 50,000 of user time gives 20 ms.
    return (value(kernel) + value(user)) / 10000.0;
}

long HandleCount(HANDLE process)
{
    DWORD count = 0;
    if (GetProcessHandleCount(process, &count) && count > 0) return static_cast<long>(count);
    // Wine answers 0 there, but lists every process's handles for the system-wide query.
    using Query = NTSTATUS(WINAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    constexpr NTSTATUS kLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
    // The buffer starts at 64 KiB and doubles on each length-mismatch answer (128 KiB, then 256
    // KiB, ...) until the whole table fits; any other failing status gives -1.
    std::vector<unsigned char> buffer(1 << 16);
    NTSTATUS status;
    while ((status = query(SystemHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), nullptr)) == kLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0) return -1;
    const auto* handles = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    DWORD owner = GetProcessId(process);
    long owned = 0;
    // The system-wide table lists handles of every process, so only the entries whose owner is
    // this process's id are counted.
    for (ULONG i = 0; i < handles->Count; ++i)
        if (handles->Handle[i].OwnerPid == owner) ++owned;
    return owned;
}

long GuiObjects(HANDLE process, DWORD kind)
{
    return static_cast<long>(GetGuiResources(process, kind));
}

namespace {
BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<long*>(count);
    return TRUE;
}

struct WindowTally {
    DWORD processId;
    long count;
};

BOOL CALLBACK CountTopLevel(HWND window, LPARAM parameter)
{
    auto* tally = reinterpret_cast<WindowTally*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Windows of other processes are skipped, but TRUE keeps the enumeration going.
    if (owner != tally->processId) return TRUE;
    ++tally->count;
    // EnumChildWindows also visits the children of children, so nested windows are counted too.
    EnumChildWindows(window, CountChild, reinterpret_cast<LPARAM>(&tally->count));
    return TRUE;
}
} // namespace

long WindowCount(DWORD processId)
{
    WindowTally tally = {processId, 0};
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&tally));
    return tally.count;
}

std::vector<std::wstring> ModuleNames(DWORD processId)
{
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more;
         more = Module32NextW(snapshot, &entry)) {
        std::wstring name = entry.szModule;
        // Lower case keeps the sort and any comparison of the lists independent of how the system
        // spelled each name.
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towlower(c));
        names.push_back(name);
    }
    CloseHandle(snapshot);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
DWORD WINAPI DoNothing(LPVOID)
{
    return 0;
}
} // namespace

double ThreadRoundTripMs()
{
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        double start = NowMs();
        HANDLE thread = CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr);
        // A thread that cannot be made ends the measure with -1, and the times gathered so far are
        // dropped.
        if (thread == nullptr) return -1;
        // Waiting for the thread's end makes each time cover its creation, its start and its exit.
        WaitForSingleObject(thread, INFINITE);
        times.push_back(NowMs() - start);
        CloseHandle(thread);
    }
    return Median(times);
}
