#include "winops/window_marks.h"

#include "winops/exclusive_lock.h"

#include <cstdint>

namespace {
// Bits of the state mark; the saved layered-attribute flags (LWA_*) sit above them.
constexpr uint32_t kHidden = 1;
constexpr uint32_t kLookSaved = 2;
constexpr uint32_t kHadAttributes = 4;
constexpr int kFlagsShift = 8;

// Long enough for any program that is merely busy drawing, short enough that a few hung ones
// still fit in the time an end may take.
constexpr DWORD kAnswerTimeout = 200;
// At start-up the marks of ended instances are seen to before the main window shows, but a
// window that does not answer must not hold the start up.
constexpr DWORD kStartUpTime = 300;

struct Atoms {
    ATOM state, exStyle, layering, process, startLow, startHigh;
};
const Atoms atoms = {
    GlobalAddAtomW(window_mark::kState),    GlobalAddAtomW(window_mark::kExStyle),
    GlobalAddAtomW(window_mark::kLayering), GlobalAddAtomW(window_mark::kProcess),
    GlobalAddAtomW(window_mark::kStartLow), GlobalAddAtomW(window_mark::kStartHigh),
};

// Two threads of this process never change one window's marks at the same time.
SRWLOCK marksLock = SRWLOCK_INIT;

uint32_t Get(HWND window, ATOM atom)
{
    return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetPropW(window, MAKEINTATOM(atom))));
}

void Set(HWND window, ATOM atom, uint32_t value)
{
    SetPropW(window, MAKEINTATOM(atom), reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value)));
}

void RemoveMarks(HWND window)
{
    for (const wchar_t* name : window_mark::kAll)
        RemovePropW(window, name);
}

// An instance is its process id and the time its process started: a process id alone may by
// now belong to another program.
struct Instance {
    uint32_t process;
    FILETIME started;
};

Instance ThisInstance()
{
    Instance instance = {GetCurrentProcessId(), {}};
    FILETIME unused[3];
    GetProcessTimes(GetCurrentProcess(), &instance.started, &unused[0], &unused[1], &unused[2]);
    return instance;
}

const Instance thisInstance = ThisInstance();

Instance MarkedInstance(HWND window)
{
    return {Get(window, atoms.process),
            {Get(window, atoms.startLow), Get(window, atoms.startHigh)}};
}

bool SameInstance(const Instance& a, const Instance& b)
{
    return a.process == b.process && CompareFileTime(&a.started, &b.started) == 0;
}

bool IsRunning(const Instance& instance)
{
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, instance.process);
    // A process that exists but may not be looked at is taken as running: its windows are left
    // alone rather than taken from a live instance.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    FILETIME started, unused[3];
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
                   GetProcessTimes(process, &started, &unused[0], &unused[1], &unused[2]) &&
                   CompareFileTime(&started, &instance.started) == 0;
    CloseHandle(process);
    return running;
}

// Writes the state that follows `old`. Whoever changed the window last gives it back: `claim`
// makes that this instance. While this process runs no other has its id, so the id alone tells
// whether the window is claimed already.
void WriteState(HWND window, uint32_t old, uint32_t state, bool claim = true)
{
    if ((state & (kHidden | kLookSaved)) == 0) {
        RemoveMarks(window);
        return;
    }
    if (state != old) Set(window, atoms.state, state);
    if (!claim || Get(window, atoms.process) == thisInstance.process) return;
    Set(window, atoms.process, thisInstance.process);
    Set(window, atoms.startLow, thisInstance.started.dwLowDateTime);
    Set(window, atoms.startHigh, thisInstance.started.dwHighDateTime);
}

// Whether the window's thread handles a message within the time left before the deadline.
bool Answers(HWND window, DWORD deadline)
{
    auto left = static_cast<int32_t>(deadline - GetTickCount());
    if (left <= 0) return false;
    DWORD_PTR result;
    DWORD timeout =
        left < static_cast<int32_t>(kAnswerTimeout) ? static_cast<DWORD>(left) : kAnswerTimeout;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeout, &result) != 0;
}

// Gives back what the marks say; `answers` tells whether calls that wait for the window's thread
// may be made. True when nothing is left to give back. No lock is held while a call waits.
bool GiveBack(HWND window, bool answers)
{
    uint32_t state, layering, exStyle;
    {
        ExclusiveLock guard(marksLock);
        state = Get(window, atoms.state);
        layering = Get(window, atoms.layering);
        exStyle = Get(window, atoms.exStyle);
    }
    uint32_t done = 0;
    if (state & kHidden) {
        if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) == 0) {
            // Queued, a show reaches even a window that answers only after Glimvane is gone.
            if (answers)
                ShowWindow(window, SW_SHOWNA);
            else
                ShowWindowAsync(window, SW_SHOWNA);
        }
        done |= kHidden;
    }
    if (state & kLookSaved) {
        COLORREF key = layering & 0xFFFFFF;
        auto alpha = static_cast<BYTE>(layering >> 24);
        DWORD flags = state >> kFlagsShift;
        if (answers) {
            // Changing the style sends the window messages; setting the attributes does not.
            SetWindowLongPtrW(window, GWL_EXSTYLE,
                              static_cast<LONG_PTR>(static_cast<LONG>(exStyle)));
            if (state & kHadAttributes) SetLayeredWindowAttributes(window, key, alpha, flags);
            done |= kLookSaved | kHadAttributes | flags << kFlagsShift;
        } else if (state & kHadAttributes) {
            SetLayeredWindowAttributes(window, key, alpha, flags);
        } else {
            // Opaque now; the style itself comes back once the window answers.
            SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA);
        }
    }
    ExclusiveLock guard(marksLock);
    // Changed again meanwhile: what is marked now is for a later give-back.
    if (Get(window, atoms.state) != state) return false;
    WriteState(window, state, state & ~done, false);
    return (state & ~done & (kHidden | kLookSaved)) == 0;
}

enum class Whose { ThisInstance, EndedInstances };
struct Walk {
    Whose whose;
    DWORD deadline;
    bool patient; // every call may wait for its window
    bool leftOver = false;
};

void Visit(HWND window, Walk& walk)
{
    if (Get(window, atoms.state) == 0) return;
    Instance marked = MarkedInstance(window);
    bool ours = SameInstance(marked, thisInstance);
    if (walk.whose == Whose::ThisInstance ? !ours : ours || IsRunning(marked)) return;
    if (!GiveBack(window, walk.patient || Answers(window, walk.deadline))) walk.leftOver = true;
}

BOOL CALLBACK VisitChild(HWND window, LPARAM walk)
{
    Visit(window, *reinterpret_cast<Walk*>(walk));
    return TRUE;
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM walk)
{
    Visit(window, *reinterpret_cast<Walk*>(walk));
    EnumChildWindows(window, VisitChild, walk); // every descendant, not just the children
    return TRUE;
}

bool GiveBackMarked(Whose whose, DWORD milliseconds, bool patient)
{
    Walk walk = {whose, GetTickCount() + milliseconds, patient};
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&walk));
    return !walk.leftOver;
}

DWORD WINAPI FinishGivingBack(LPVOID)
{
    GiveBackMarked(Whose::EndedInstances, 0, true);
    return 0;
}
} // namespace

void MarkHidden(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, atoms.state);
    WriteState(window, state, state | kHidden);
}

void ClearHiddenMark(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t state = Get(window, atoms.state);
    if (state & kHidden) WriteState(window, state, state & ~kHidden);
}

void SaveLookOnce(HWND window)
{
    ExclusiveLock guard(marksLock);
    uint32_t old = Get(window, atoms.state);
    uint32_t state = old;
    if ((state & kLookSaved) == 0) {
        auto exStyle = static_cast<LONG>(GetWindowLongPtrW(window, GWL_EXSTYLE));
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        state |= kLookSaved;
        if ((exStyle & WS_EX_LAYERED) && GetLayeredWindowAttributes(window, &key, &alpha, &flags))
            state |= kHadAttributes | (flags << kFlagsShift);
        Set(window, atoms.exStyle, static_cast<uint32_t>(exStyle));
        Set(window, atoms.layering, (key & 0xFFFFFF) | uint32_t{alpha} << 24);
    }
    WriteState(window, old, state);
}

void GiveBackOwnWindows(DWORD milliseconds)
{
    GiveBackMarked(Whose::ThisInstance, milliseconds, false);
}

void GiveBackWindowsOfEndedInstances()
{
    if (GiveBackMarked(Whose::EndedInstances, kStartUpTime, false)) return;
    if (HANDLE thread = CreateThread(nullptr, 0, FinishGivingBack, nullptr, 0, nullptr))
        CloseHandle(thread);
}
