#include "winops/window_marks.h"

#include "winops/exclusive_lock.h"

namespace {
using namespace mark_state;

PropertyCalls properties = SystemPropertyCalls();

// Two threads of this process never change one window's marks at the same time.
SRWLOCK marksLock = SRWLOCK_INIT;

uint32_t Get(HWND window, const wchar_t* name)
{
    return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(properties.get(window, name)));
}

void Set(HWND window, const wchar_t* name, uint32_t value)
{
    properties.set(window, name, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value)));
}

void RemoveMarks(HWND window)
{
    for (const wchar_t* name : window_mark::kAll)
        properties.remove(window, name);
}

Instance MarkedInstance(HWND window)
{
    return {Get(window, window_mark::kProcess),
            {Get(window, window_mark::kStartLow), Get(window, window_mark::kStartHigh)}};
}

const Instance thisInstance = ThisInstance();

// The name of the object a run holds for its lifetime: its process id and start time, in the
// session's own namespace.
struct RunObjectName {
    explicit RunObjectName(const Instance& instance)
    {
        wchar_t* end = text;
        for (const wchar_t* c = L"Local\\Glimvane.Run."; *c != 0; ++c)
            *end++ = *c;
        const uint32_t values[] = {instance.process, instance.started.dwHighDateTime,
                                   instance.started.dwLowDateTime};
        for (uint32_t value : values)
            for (int shift = 28; shift >= 0; shift -= 4)
                *end++ = L"0123456789ABCDEF"[value >> shift & 15];
        *end = 0;
    }
    wchar_t text[48];
};

// Writes the state that follows `old`. Whoever changed the window last gives it back: `claim`
// makes that this instance. While this process runs no other has its id, so the id alone tells
// whether the window is claimed already.
void WriteState(HWND window, uint32_t old, uint32_t state, bool claim = true)
{
    if ((state & (kHidden | kLookSaved)) == 0) {
        RemoveMarks(window);
        return;
    }
    if (state != old) Set(window, window_mark::kState, state);
    if (!claim || Get(window, window_mark::kProcess) == thisInstance.process) return;
    Set(window, window_mark::kProcess, thisInstance.process);
    Set(window, window_mark::kStartLow, thisInstance.started.dwLowDateTime);
    Set(window, window_mark::kStartHigh, thisInstance.started.dwHighDateTime);
}

// Tick counts wrap after 49 days; what matters is which of two came later.
bool Later(DWORD a, DWORD b)
{
    return static_cast<int32_t>(a - b) > 0;
}

} // namespace

PropertyCalls SystemPropertyCalls()
{
    return {SetPropW, GetPropW, RemovePropW};
}

void SetPropertyCalls(const PropertyCalls& calls)
{
    properties = calls;
}

Instance ThisInstance()
{
    Instance instance = {GetCurrentProcessId(), {}};
    FILETIME unused[3];
    GetProcessTimes(GetCurrentProcess(), &instance.started, &unused[0], &unused[1], &unused[2]);
    return instance;
}

bool IsThisInstance(const Instance& instance)
{
    return instance.process == thisInstance.process &&
           CompareFileTime(&instance.started, &thisInstance.started) == 0;
}

HANDLE HoldRunObject(const Instance& instance)
{
    RunObjectName name(instance);
    return CreateMutexW(nullptr, FALSE, name.text);
}

bool InstanceRunning(const Instance& instance, OpenProcessCall open)
{
    // The least access that tells: Windows grants it for nearly every process, an elevated
    // one included, where asking for more (the right to wait on it) would be refused.
    HANDLE process = open(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, instance.process);
    // Refused even that (a service's process, another user's, which may have taken over the id
    // of a run that was killed), only the object a live run holds tells.
    if (process == nullptr) {
        RunObjectName name(instance);
        HANDLE object = OpenMutexW(SYNCHRONIZE, FALSE, name.text);
        if (object == nullptr) return GetLastError() == ERROR_ACCESS_DENIED; // there, not ours
        CloseHandle(object);
        return true;
    }
    FILETIME started, unused[3];
    DWORD exitCode = 0;
    bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE &&
                   GetProcessTimes(process, &started, &unused[0], &unused[1], &unused[2]) &&
                   CompareFileTime(&started, &instance.started) == 0;
    CloseHandle(process);
    return running;
}

bool TakesMarks(HWND window)
{
    ExclusiveLock guard(marksLock);
    HANDLE state = properties.get(window, window_mark::kState);
    if (!properties.set(window, window_mark::kState, state)) return false;
    if (state == nullptr) properties.remove(window, window_mark::kState);
    return true;
}

void MarkHidden(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, window_mark::kState);
    Set(window, window_mark::kHiddenAt, GetTickCount());
    WriteState(window, state, state | kHidden | kHiding);
}

void HideDone(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, window_mark::kState);
    if ((state & kHidden) == 0) return;
    // A show reported from before the hide was carried out must not end the claim.
    Set(window, window_mark::kHiddenAt, GetTickCount());
    WriteState(window, state, state & ~kHiding);
}

void ClearHiddenMark(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, window_mark::kState);
    if (state & kHidden) WriteState(window, state, state & ~(kHidden | kHiding));
}

void NoteShown(HWND window, DWORD when)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, window_mark::kState);
    // While a hide is on its way the window is still visible.
    if ((state & kHidden) == 0 || (state & kHiding) ||
        MarkedInstance(window).process != thisInstance.process)
        return;
    // Shows reported late, Glimvane's own among them, may come from before its latest hide.
    if (Later(when, Get(window, window_mark::kHiddenAt)))
        WriteState(window, state, state & ~kHidden);
}

void SaveLookOnce(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t old = Get(window, window_mark::kState);
    uint32_t state = old;
    if ((state & kLookSaved) == 0) {
        auto exStyle = static_cast<LONG>(GetWindowLongPtrW(window, GWL_EXSTYLE));
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        state = (state & kHidden) | kLookSaved;
        if ((exStyle & WS_EX_LAYERED) && GetLayeredWindowAttributes(window, &key, &alpha, &flags))
            state |= kHadAttributes | (flags << kFlagsShift);
        Set(window, window_mark::kExStyle, static_cast<uint32_t>(exStyle));
        Set(window, window_mark::kLayering, (key & 0xFFFFFF) | uint32_t{alpha} << 24);
    }
    WriteState(window, old, state);
}

void NoteFade(HWND window, COLORREF key, BYTE alpha, DWORD flags, bool addedClickThrough)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, window_mark::kState);
    if ((state & kLookSaved) == 0) return;
    Set(window, window_mark::kFade, (key & 0xFFFFFF) | uint32_t{alpha} << 24);
    uint32_t noted = (state & 0xFFFF) | kFadeNoted | flags << kFadeFlagsShift;
    if (addedClickThrough) noted |= kAddedClickThrough;
    WriteState(window, state, noted, false);
}

Marks ReadMarks(HWND window)
{
    ExclusiveLock guard(marksLock);
    Marks marks;
    marks.state = Get(window, window_mark::kState);
    if (marks.state == 0) return marks;
    marks.exStyle = static_cast<LONG>(Get(window, window_mark::kExStyle));
    marks.layering = Get(window, window_mark::kLayering);
    marks.fade = Get(window, window_mark::kFade);
    marks.owner = MarkedInstance(window);
    return marks;
}

bool ClearMarks(HWND window, const Marks& seen, uint32_t bits)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, window_mark::kState);
    // Changed again meanwhile: what is marked now is for a later give-back.
    if (state != seen.state) return false;
    WriteState(window, state, state & ~bits, false);
    return true;
}
