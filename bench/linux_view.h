#pragma once

// The Linux side of a program running under Wine, read through Wine's Z: drive (/proc of the
// Linux process that runs it): what Wine's own counters do not report, or report too coarsely.

#include <string>
#include <map>

bool UnderWine();
std::string Utf8(const std::wstring& text);

// The Linux process that runs the only live instance of `exe` from the driver's own folder:
// Wine gives it the program's Windows path as its command line. Other prefixes on the machine
// may run programs of the same name from elsewhere. 0 when not exactly one is found.
unsigned LinuxPidOf(const wchar_t* exe);

// What one mapping, or all mappings of one file, hold in memory, in bytes (/proc/<pid>/smaps).
struct MappingUse {
    long long resident = 0;     // Rss
    long long privateDirty = 0; // Private_Dirty: written by this process alone
};
// By file name; "[heap]", "[stack]" and the like by that name; "[anonymous]" for no file.
using MemoryMap = std::map<std::string, MappingUse>;
MemoryMap ReadMemoryMap(unsigned pid);

// The two figures of private memory: all Private_Dirty, and what [heap] and anonymous
// mappings hold (the memory of no file, whether C heap or Wine's own heaps).
struct PrivateMemory {
    long long privateDirty = 0;
    long long heapAndAnonymous = 0;
    bool read = false;
};
PrivateMemory ReadPrivateMemory(unsigned pid);

struct LinuxCounters {
    long long residentBytes = -1;
    double cpuMs = -1;      // utime + stime, in whole ticks of 10 ms
    double runMs = -1;      // time on a processor, to the nanosecond
    long long wakeups = -1; // context switches
};
LinuxCounters ReadLinuxCounters(unsigned pid);
