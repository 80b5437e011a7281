/*
 * Reads the Linux /proc files of a process running under Wine through the Z: drive and turns them
 * into byte and millisecond figures. LinuxPidOf finds the Linux pid from the Windows program path.
 * ReadMemoryMap, ReadPrivateMemory and ReadLinuxCounters then read smaps, status, stat and each
 * thread's schedstat through ReadWholeFile. A pid of 0 is the shared "not found" value: every
 * reader returns its default figures for it.
 */
#include "linux_view.h"

#include "tests/common/program.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <vector>

// Looks for an export of ntdll.dll by its name only; nothing else about the platform is checked.
bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string Utf8(const std::wstring& text)
{
    // With a length of -1 the size counts the terminating NUL, so 0 (failure) and 1 (empty text)
    // both give an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string converted(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
    // Drops the NUL that the second call wrote into the last byte.
    converted.resize(static_cast<size_t>(size) - 1);
    return converted;
}

namespace {
// An empty result means either that the file could not be opened or that it was empty; callers
// cannot tell these apart.
std::string ReadWholeFile(const std::wstring& path)
{
    // The sharing flags let the file be read while another process holds it open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // procfs files report a size of 0, so read until nothing more comes.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

// The file part starts with its own backslash: ProcFile(42, L"\\smaps") gives Z:\proc\42\smaps.
std::wstring ProcFile(unsigned pid, const std::wstring& file)
{
    return L"Z:\\proc\\" + std::to_wstring(pid) + file;
}

// A "Name:  value kB" line of a /proc status file, in bytes (or as a plain number).
long long StatusField(const std::wstring& path, const char* field)
{
    std::string text = ReadWholeFile(path);
    std::string key = std::string("\n") + field + ":";
    // The key is searched in the text with a newline in front, so a field on the first line
    // matches too, and "VmRSS" cannot match inside another name. The index found is one past the
    // matching place in the text, which the offsets below allow for.
    size_t at = ("\n" + text).find(key);
    if (at == std::string::npos) return -1;
    long long value = std::atoll(text.c_str() + at + key.size() - 1);
    return text.compare(text.find('\n', at) - 2, 2, "kB") == 0 ? value * 1024 : value;
}
} // namespace

unsigned LinuxPidOf(const wchar_t* exe)
{
    std::string path = Utf8(ProgramPath(exe));
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE) return 0;
    std::vector<unsigned> found;
    do {
        wchar_t* end = nullptr;
        unsigned long pid = std::wcstoul(entry.cFileName, &end, 10);
        // Skips every entry that is not all digits, such as "self"; "." and ".." parse as 0.
        if (pid == 0 || *end != L'\0') continue;
        std::string commandLine =
            ReadWholeFile(L"Z:\\proc\\" + std::wstring(entry.cFileName) + L"\\cmdline");
        // The first NUL-separated argument only, compared without regard to case.
        std::string first = commandLine.substr(0, commandLine.find('\0'));
        if (_stricmp(first.c_str(), path.c_str()) == 0) found.push_back(static_cast<unsigned>(pid));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // Two or more matches count as none.
    return found.size() == 1 ? found.front() : 0;
}

MemoryMap ReadMemoryMap(unsigned pid)
{
    MemoryMap map;
    if (pid == 0) return map;
    std::string text = ReadWholeFile(ProcFile(pid, L"\\smaps"));
    std::string mapping;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // Header lines start with a lowercase hex address; field lines start with a capital, which
        // also rules out fields such as "Anonymous:" whose first letter is a hex digit.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) &&
            !std::isupper(static_cast<unsigned char>(line[0]))) {
            // "start-end perms offset device inode   path": the path starts at the sixth field.
            size_t field = 0, position = 0;
            while (field < 5 && position != std::string::npos) {
                // Skips one run of spaces per field; once no space or no following text is left,
                // the position stays npos and the path is empty.
                position = line.find_first_not_of(' ', line.find(' ', position));
                ++field;
            }
            std::string path = position == std::string::npos ? "" : line.substr(position);
            size_t slash = path.find_last_of('/');
            // Keeps only the part after the last slash, so every mapping of one file adds into one
            // entry: "/usr/lib/libc.so.6" gives "libc.so.6", and "[heap]" stays "[heap]".
            mapping = path.empty() ? "[anonymous]"
                                   : path.substr(slash == std::string::npos ? 0 : slash + 1);
        } else if (line.compare(0, 4, "Rss:") == 0) {
            // smaps reports kB; the size fields after a header line add to the entry that header
            // chose.
            map[mapping].resident += std::atoll(line.c_str() + 4) * 1024;
        } else if (line.compare(0, 14, "Private_Dirty:") == 0) {
            map[mapping].privateDirty += std::atoll(line.c_str() + 14) * 1024;
        }
    }
    return map;
}

PrivateMemory ReadPrivateMemory(unsigned pid)
{
    PrivateMemory memory;
    MemoryMap map = ReadMemoryMap(pid);
    // An empty map stands for an unreadable file, since a live process has at least one mapping.
    memory.read = !map.empty();
    for (const auto& [name, use] : map) {
        memory.privateDirty += use.privateDirty;
        if (name == "[heap]" || name == "[anonymous]") memory.heapAndAnonymous += use.resident;
    }
    return memory;
}

LinuxCounters ReadLinuxCounters(unsigned pid)
{
    LinuxCounters counters;
    if (pid == 0) return counters;
    counters.residentBytes = StatusField(ProcFile(pid, L"\\status"), "VmRSS");
    std::string stat = ReadWholeFile(ProcFile(pid, L"\\stat"));
    // The last ')' closes the command name, which may itself hold spaces or parentheses.
    size_t fields = stat.rfind(')');
    if (fields != std::string::npos) {
        // After "pid (comm)": state is field 3, utime 14 and stime 15, in ticks of 10 ms.
        std::vector<std::string> parts;
        // Skips ") ", so parts[0] is field 3 and parts[11] and parts[12] are fields 14 and 15.
        size_t at = fields + 2;
        while (at < stat.size()) {
            size_t space = stat.find(' ', at);
            if (space == std::string::npos) space = stat.size();
            parts.push_back(stat.substr(at, space - at));
            at = space + 1;
        }
        if (parts.size() > 12)
            counters.cpuMs = (std::atof(parts[11].c_str()) + std::atof(parts[12].c_str())) * 10.0;
    }
    WIN32_FIND_DATAW entry;
    std::wstring tasks = ProcFile(pid, L"\\task\\");
    HANDLE search = FindFirstFileW((tasks + L"*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        // Set to 0 only once the thread folder could be listed, so -1 still means "not read".
        counters.wakeups = 0;
        counters.runMs = 0;
        do {
            if (entry.cFileName[0] == L'.') continue;
            // "run_ns wait_ns timeslices" of this thread.
            std::string schedstat = ReadWholeFile(tasks + entry.cFileName + L"\\schedstat");
            // atof reads the first number, run time in nanoseconds: 2500000 gives 2.5 ms.
            counters.runMs += std::atof(schedstat.c_str()) / 1e6;
            std::wstring status = tasks + entry.cFileName + L"\\status";
            long long voluntary = StatusField(status, "voluntary_ctxt_switches");
            long long forced = StatusField(status, "nonvoluntary_ctxt_switches");
            if (voluntary >= 0) counters.wakeups += voluntary;
            if (forced >= 0) counters.wakeups += forced;
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    return counters;
}
