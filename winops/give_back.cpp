#include "winops/give_back.h"

#include "base/growing_array.h"
#include "winops/window_marks.h"

#include <atomic>

namespace {
using namespace mark_state;

// Long enough for any program that is merely busy drawing, short enough that a few hung ones
// still fit in the time an end may take.
constexpr DWORD kAnswerTimeout = 200;
// At start-up, how long the windows of ended instances get to answer before those that have not
// are waited for one by one.
constexpr DWORD kStartUpTime = 300;

// Set from the start until the windows of ended instances have been seen to. It is never closed:
// a thread about to mark a window may have read it and not yet waited.
std::atomic<HANDLE> seeingTo{nullptr};

enum class Whose { ThisInstance, EndedInstances };

struct Work {
    Whose whose;
    DWORD deadline;
    bool patient; // once the deadline has passed, wait for every window however long it takes
    GrowingArray<HWND> windows; // whose extended style is still to be given back
};

bool IsWhose(const Marks& marks, Whose whose)
{
    if (marks.state == 0) return false;
    bool ours = IsThisInstance(marks.owner);
    return whose == Whose::ThisInstance ? ours : !ours && !InstanceRunning(marks.owner);
}

// Whether the window still shows what Glimvane last set: if its own program has set layered
// attributes since (or taken the layered style off), the look is the program's again.
bool ShowsGlimvanesFade(HWND window, const Marks& marks)
{
    if ((marks.state & kFadeNoted) == 0) return true; // marked by a run that noted no fade
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags)) return false;
    DWORD set = marks.state >> kFadeFlagsShift & 0xFF;
    if (flags != set) return false;
    if ((flags & LWA_ALPHA) && alpha != marks.fade >> 24) return false;
    return (flags & LWA_COLORKEY) == 0 || (key & 0xFFFFFF) == (marks.fade & 0xFFFFFF);
}

LONG AddedExStyle(const Marks& marks)
{
    LONG added = (marks.exStyle & WS_EX_LAYERED) ? 0 : WS_EX_LAYERED;
    if (marks.state & kAddedClickThrough) added |= WS_EX_TRANSPARENT & ~marks.exStyle;
    return added;
}

// A window that was layered without attributes of its own draws itself with
// UpdateLayeredWindow, which fails once attributes were set, until the style is cycled.
bool WasPerPixel(const Marks& marks)
{
    return (marks.exStyle & WS_EX_LAYERED) && (marks.state & kHadAttributes) == 0;
}

// What can be given back without waiting for the window. True when its extended style is
// still to be given back, which sends it messages.
bool GiveBackAtOnce(HWND window, const Marks& marks)
{
    uint32_t done = 0;
    bool styleLeft = false;
    if (marks.state & kHidden) {
        // Queued, the show comes after a hide that is still pending on the window (a killed
        // run's, say), and reaches a window that answers only after Glimvane is gone.
        ShowWindowAsync(window, SW_SHOWNA);
        done |= kHidden | kHiding;
    }
    if (marks.state & kLookSaved) {
        if (!ShowsGlimvanesFade(window, marks)) {
            done |= kLook;
        } else if (marks.state & kHadAttributes) {
            // Layered already: its own attributes are all there is to give back.
            SetLayeredWindowAttributes(window, marks.layering & 0xFFFFFF,
                                       static_cast<BYTE>(marks.layering >> 24),
                                       marks.state >> kFlagsShift & 0xFF);
            done |= kLook;
        } else {
            styleLeft = true;
        }
    }
    if (done != 0) ClearMarks(window, marks, done);
    // Opaque now; the style follows once the window answers. Noted as Glimvane's own, so that
    // whoever gives the style back later still finds the look Glimvane's.
    if (styleLeft && !WasPerPixel(marks) && SetLayeredWindowAttributes(window, 0, 255, LWA_ALPHA))
        NoteFade(window, 0, 255, LWA_ALPHA, false);
    return styleLeft;
}

// Takes back the extended style bits Glimvane added, which waits for the window's thread.
void GiveBackStyle(HWND window, const Marks& marks)
{
    auto current = static_cast<LONG>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    LONG added = AddedExStyle(marks) & current;
    if (added != 0) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, current & ~added);
        // No longer layered, the window draws on another surface, which holds nothing until it
        // paints again: some programs show black or stale content until they are asked. Only
        // asked: the window may hang, and nothing here waits for it to paint.
        if (added & WS_EX_LAYERED)
            RedrawWindow(window, nullptr, nullptr,
                         RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    } else if (WasPerPixel(marks) && (current & WS_EX_LAYERED)) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, current & ~WS_EX_LAYERED);
        SetWindowLongPtrW(window, GWL_EXSTYLE, current);
    }
    ClearMarks(window, marks, kLook);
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

// The style is given back where the marks still ask for it: another thread of Glimvane may have
// changed the window meanwhile.
bool StyleStillOwed(HWND window, Whose whose, Marks& marks)
{
    marks = ReadMarks(window);
    return IsWhose(marks, whose) && (marks.state & kLookSaved) != 0;
}

DWORD WINAPI GiveBackStyles(LPVOID parameter)
{
    auto* work = static_cast<Work*>(parameter);
    GrowingArray<HWND> waiting;
    Marks marks;
    for (HWND window : work->windows) {
        if (!StyleStillOwed(window, work->whose, marks)) continue;
        if (Answers(window, work->deadline))
            GiveBackStyle(window, marks);
        else
            waiting.push_back(window);
    }
    if (work->patient) {
        for (HWND window : waiting) {
            // Once the window has answered, whatever an ended run still had pending on it (a
            // style change that waited for it) has been carried out before the style is read.
            SendMessageW(window, WM_NULL, 0, 0);
            if (StyleStillOwed(window, work->whose, marks)) GiveBackStyle(window, marks);
        }
    }
    delete work;
    return 0;
}

void Visit(HWND window, Work& work)
{
    Marks marks = ReadMarks(window);
    if (IsWhose(marks, work.whose) && GiveBackAtOnce(window, marks)) work.windows.push_back(window);
}

BOOL CALLBACK VisitChild(HWND window, LPARAM work)
{
    Visit(window, *reinterpret_cast<Work*>(work));
    return TRUE;
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM work)
{
    Visit(window, *reinterpret_cast<Work*>(work));
    EnumChildWindows(window, VisitChild, work); // every descendant, not just the children
    return TRUE;
}

// Waits for the thread until the deadline, handling the messages other threads send meanwhile:
// one of the windows to give back may be this thread's own.
void WaitUntilDone(HANDLE thread, DWORD deadline)
{
    for (;;) {
        auto left = static_cast<int32_t>(deadline - GetTickCount());
        if (left <= 0) return;
        DWORD woken =
            MsgWaitForMultipleObjects(1, &thread, FALSE, static_cast<DWORD>(left), QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void VisitAll(Work& work)
{
    // The desktop window itself is no top-level window, yet where nothing else lies under the
    // pointer it can be the target.
    Visit(GetDesktopWindow(), work);
    EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(&work));
}

DWORD WINAPI GiveBackEndedInstances(LPVOID parameter)
{
    auto* work = static_cast<Work*>(parameter);
    work->deadline = GetTickCount() + kStartUpTime;
    VisitAll(*work);
    if (HANDLE seen = seeingTo.exchange(nullptr)) SetEvent(seen);
    return GiveBackStyles(work);
}
} // namespace

void GiveBackOwnWindows(DWORD milliseconds)
{
    auto* work = new Work{Whose::ThisInstance, GetTickCount() + milliseconds, false, {}};
    VisitAll(*work);
    if (work->windows.empty()) {
        delete work;
        return;
    }
    DWORD deadline = work->deadline;
    HANDLE thread = CreateThread(nullptr, 0, GiveBackStyles, work, 0, nullptr);
    if (thread == nullptr) {
        delete work; // the marks stay for the next start
        return;
    }
    WaitUntilDone(thread, deadline);
    CloseHandle(thread);
}

void HoldMarksForEndedInstances()
{
    seeingTo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

void GiveBackWindowsOfEndedInstances()
{
    auto* work = new Work{Whose::EndedInstances, 0, true, {}};
    HANDLE thread = CreateThread(nullptr, 0, GiveBackEndedInstances, work, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
        return;
    }
    // Here, then, waiting for no window beyond the deadline: the rest keep their marks.
    work->patient = false;
    GiveBackEndedInstances(work);
}

void AwaitEndedInstancesSeenTo()
{
    if (HANDLE seen = seeingTo) WaitForSingleObject(seen, INFINITE);
}
