#include "winops/show_watch.h"

#include "base/growing_array.h"
#include "winops/exclusive_lock.h"
#include "winops/window_marks.h"

#include <atomic>

namespace {
// How often the hidden windows are looked at where no hook delivers.
constexpr DWORD kWatchInterval = 250;
constexpr UINT_PTR kPollTimer = 0x5357;
// How long a hide waits for the watch's thread to hook the window's process first.
constexpr UINT kHookTime = 200;

struct Hook {
    DWORD process;
    HWINEVENTHOOK handle;
    bool delivers; // an event of the process has come through it
};

WinEventCalls calls = {SetWinEventHook, UnhookWinEvent};

// The windows this run hid, under the lock: any thread adds to them.
SRWLOCK watchLock = SRWLOCK_INIT;
GrowingArray<HWND> watched;

// Read by any thread, set by the watch's own.
std::atomic<HWND> watchWindow{nullptr};
// The rest belongs to the watch's thread.
GrowingArray<Hook> hooks;
bool polling = false;

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

void CALLBACK OnEvent(HWINEVENTHOOK handle, DWORD event, HWND window, LONG object, LONG child,
                      DWORD, DWORD when)
{
    for (Hook& hook : hooks)
        if (hook.handle == handle && !hook.delivers) {
            hook.delivers = true;
            ShowWatchChanged(); // the poll may stop
        }
    if (event != EVENT_OBJECT_SHOW || object != OBJID_WINDOW || child != CHILDID_SELF ||
        window == nullptr)
        return;
    NoteShown(window, when);
    // Not at once: a hook is best not taken off from inside its own call.
    ShowWatchChanged();
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD);

// Keeps the hooks to the processes of the windows still hidden, and the poll to where a hook
// has not been seen to deliver.
void Refresh()
{
    GrowingArray<DWORD> processes;
    {
        ExclusiveLock guard(watchLock);
        size_t kept = 0;
        for (HWND window : watched)
            if (IsWindow(window) && (ReadMarks(window).state & mark_state::kHidden))
                watched[kept++] = window;
        watched.Resize(kept);
        for (HWND window : watched)
            processes.push_back(ProcessOf(window));
    }
    auto needed = [&](DWORD process) {
        for (DWORD known : processes)
            if (known == process) return true;
        return false;
    };
    size_t kept = 0;
    for (Hook& hook : hooks)
        if (needed(hook.process))
            hooks[kept++] = hook;
        else
            calls.unhook(hook.handle);
    hooks.Resize(kept);

    bool poll = false;
    for (DWORD process : processes) {
        Hook* found = nullptr;
        for (Hook& hook : hooks)
            if (hook.process == process) found = &hook;
        if (found == nullptr) {
            // Out of context: reported on this thread's message loop, and only for this process.
            HWINEVENTHOOK handle = calls.set(EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE, nullptr, OnEvent,
                                             process, 0, WINEVENT_OUTOFCONTEXT);
            if (handle != nullptr) hooks.push_back({process, handle, false});
            poll = true;
        } else if (!found->delivers) {
            poll = true;
        }
    }
    if (poll && !polling) SetTimer(watchWindow, kPollTimer, kWatchInterval, Poll);
    if (!poll && polling) KillTimer(watchWindow, kPollTimer);
    polling = poll;
}

void CALLBACK Poll(HWND, UINT, UINT_PTR, DWORD)
{
    GrowingArray<HWND> windows;
    {
        ExclusiveLock guard(watchLock);
        windows.Append(watched.data(), watched.size());
    }
    // Each look is a round trip to the window manager: as few as can tell that nothing changed.
    bool changed = false;
    for (HWND window : windows) {
        // The time before the look: a hide by Glimvane between the two must not be taken for
        // having come before this show.
        DWORD now = GetTickCount();
        bool visible = IsWindowVisible(window) != FALSE;
        if (visible) NoteShown(window, now);
        changed |= visible || !IsWindow(window);
    }
    if (changed) Refresh();
}
} // namespace

void WatchForShows(HWND window)
{
    if (window == nullptr) {
        {
            ExclusiveLock guard(watchLock);
            watched.Resize(0);
        }
        Refresh();
    }
    watchWindow = window;
}

void OnShowWatchMessage()
{
    Refresh();
}

void WatchHidden(HWND window)
{
    HWND on = watchWindow;
    if (on == nullptr) return;
    {
        ExclusiveLock guard(watchLock);
        for (HWND known : watched)
            if (known == window) return;
        watched.push_back(window);
    }
    DWORD_PTR ignored;
    SendMessageTimeoutW(on, kShowWatchMessage, 0, 0, SMTO_NORMAL, kHookTime, &ignored);
}

void ShowWatchChanged()
{
    if (HWND on = watchWindow) PostMessageW(on, kShowWatchMessage, 0, 0);
}

void SetWinEventCalls(const WinEventCalls& replacement)
{
    calls =
        replacement.set != nullptr ? replacement : WinEventCalls{SetWinEventHook, UnhookWinEvent};
}

bool PollingForShows()
{
    return polling;
}
