// The invariants: after each end of Glimvane what that end must have given back, and at the end
// of the run everything, window by window.

#include "tests/soak/soak.h"

#include "tests/common/test_windows.h"
#include "tests/soak/soak_text.h"
#include "tests/soak/window_checks.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {
// An end is prompt within about 2 s; a loaded machine gets a little more. The sulky window
// hangs for longer than that inside a message (Op::Arm), so an end that waits for it shows.
constexpr DWORD kEndLimit = 3000;
// Beyond the threads Glimvane has at its start and those the run explains (see soak.h): its
// spare thread for the next press, the one that finishes a start's give-back, and presses whose
// commands are still at work on a window that answers.
constexpr int kQuietThreads = 4;
// Private memory beyond that at its start: heaps that grow and stay, and the stack of each
// thread the bound allows (Wine commits about 1 MB for a thread parked in a blocking call).
constexpr SIZE_T kQuietMemory = SIZE_T{4} << 20;
constexpr SIZE_T kMemoryPerThread = SIZE_T{3} << 19;
constexpr DWORD kAwakeWait = 8000;
// Long enough for queued shows to be carried out by windows that answer.
constexpr DWORD kSettleTime = 300;
// A window's state is read until two readings this far apart agree.
constexpr DWORD kReadPause = 15;
constexpr int kReadAttempts = 20;
constexpr DWORD kRedrawWait = 2000;

// A window of the zoo and its record, as read at one moment.
struct Reading {
    uint32_t changes = 0, acting = 0;
    HWND window = nullptr;
    bool visible = false, ownHidden = false;
    DWORD exStyle = 0, ownExStyle = 0, ownHideTick = 0;
    bool operator==(const Reading&) const = default;
};

Reading Read(const zoo::Record& record, int slot)
{
    const zoo::WindowRecord& own = record.windows[slot];
    Reading reading;
    reading.changes = record.changes;
    reading.acting = record.acting;
    reading.window = zoo::ToHandle(own.handle);
    if (reading.window == nullptr || !IsWindow(reading.window)) return reading;
    reading.visible = (GetWindowLongW(reading.window, GWL_STYLE) & WS_VISIBLE) != 0;
    reading.exStyle = static_cast<DWORD>(GetWindowLongW(reading.window, GWL_EXSTYLE));
    reading.ownHidden = own.ownHidden != 0;
    reading.ownExStyle = own.exStyle;
    reading.ownHideTick = own.ownHideTick;
    return reading;
}

// Reads until two readings a moment apart agree while its program does not act: a show or hide
// on its way may have changed the window and not yet the record, or the other way round. False
// when they never agreed, or the window is gone.
bool ReadSteadily(const zoo::Record& record, int slot, Reading& reading)
{
    Reading first = Read(record, slot);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        Sleep(kReadPause);
        reading = Read(record, slot);
        if (reading == first && reading.acting == 0)
            return reading.window != nullptr && IsWindow(reading.window);
        first = reading;
    }
    return false;
}

const char* EndName(Op how)
{
    return how == Op::End    ? "the end from its tray menu"
           : how == Op::Kill ? "the kill"
                             : "the crash";
}
} // namespace

void Soak::CheckEnding(Op how, const Ending& ending)
{
    if (!ending.gone) {
        Break("glimvane", "end-prompt",
              std::string(EndName(how)) + " left the process running after 20 s");
        return;
    }
    if (how == Op::Kill) return;
    counts_.slowestEnd = std::max(counts_.slowestEnd, ending.milliseconds);
    if (ending.milliseconds > kEndLimit)
        Break("glimvane", "end-prompt",
              std::string(EndName(how)) + " took " + std::to_string(ending.milliseconds) + " ms");
    DWORD expected = how == Op::End ? 0 : static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION);
    if (ending.code != expected) {
        char detail[96];
        snprintf(detail, sizeof detail, "%s gave exit code 0x%08lX, not 0x%08lX", EndName(how),
                 static_cast<unsigned long>(ending.code), static_cast<unsigned long>(expected));
        Break("glimvane", "exit-code", detail);
    }
}

void Soak::CheckThreadsAndMemory()
{
    int hungWindows = 0;
    for (int kind : kindsHungThisRun_)
        for (const wchar_t* name : zoo::kKinds[kind].windows)
            hungWindows += name != nullptr ? 1 : 0;
    const int threadBound =
        kQuietThreads + hungWindows + mostBoxesThisRun_ + mostHeldPressesThisRun_;
    const SIZE_T memoryBound = kQuietMemory + static_cast<SIZE_T>(threadBound) * kMemoryPerThread;
    int extraThreads = glimvane_.peakThreads() - glimvane_.threadsAtStart();
    SIZE_T extraMemory = glimvane_.peakMemory() > glimvane_.memoryAtStart()
                             ? glimvane_.peakMemory() - glimvane_.memoryAtStart()
                             : 0;
    if (extraThreads >= counts_.mostExtraThreads) {
        counts_.mostExtraThreads = extraThreads;
        counts_.threadBound = threadBound;
    }
    if (extraMemory >= counts_.mostExtraMemory) {
        counts_.mostExtraMemory = extraMemory;
        counts_.memoryBound = memoryBound;
    }
    const std::string explained = std::to_string(kQuietThreads) + " at rest, " +
                                  std::to_string(hungWindows) + " for windows that hung, " +
                                  std::to_string(mostBoxesThisRun_) + " for boxes open at once, " +
                                  std::to_string(mostHeldPressesThisRun_) +
                                  " for the presses of one held key";
    Annotate(std::to_string(extraThreads) + " threads beyond its start (bound " +
             std::to_string(threadBound) + ": " + explained + "), " +
             std::to_string(extraMemory >> 10) + " KiB (bound " +
             std::to_string(memoryBound >> 10) + " KiB)");
    if (extraThreads > threadBound)
        Break("glimvane", "threads",
              std::to_string(glimvane_.peakThreads()) + " threads, " +
                  std::to_string(glimvane_.threadsAtStart()) + " at its start; the run explains " +
                  std::to_string(threadBound) + " more (" + explained + ")");
    if (extraMemory > memoryBound)
        Break("glimvane", "memory",
              std::to_string(glimvane_.peakMemory() >> 10) + " KiB private, " +
                  std::to_string(glimvane_.memoryAtStart() >> 10) +
                  " KiB at its start; the run explains " + std::to_string(memoryBound >> 10) +
                  " KiB more");
}

// The windows that carry Glimvane's marks now: their next check shows what was given back.
void Soak::NoteTouched()
{
    for (int kind = 0; kind < zoo::kKindCount; ++kind)
        for (int slot = 0; slot < zoo::kMaxWindows; ++slot) {
            HWND window = zoo_.Window(kind, slot);
            if (window != nullptr && !GlimvaneMarks(window).empty())
                touched_.insert(zoo::ToBits(window));
        }
}

void Soak::NoteHung(int kind)
{
    if (glimvaneRuns_) kindsHungThisRun_.insert(kind);
}

// A window of the zoo that a hotkey was aimed at: its next check shows what the command did.
void Soak::NoteAimedAt(HWND window)
{
    if (window != nullptr && zoo_.KindOf(window) >= 0) aimedAt_.insert(zoo::ToBits(window));
}

// Every kind must have been checked, and each the run is meant to reach aimed at by a hotkey
// and checked after that: a run that never got there proves nothing about it.
void Soak::CheckCoverage()
{
    for (int kind = 0; kind < zoo::kKindCount; ++kind) {
        const std::string name = Narrow(zoo::kKinds[kind].name);
        if (kinds_[kind].checked == 0)
            Break("soak", "coverage", name + ": no window of this kind was ever checked");
        auto named = [&](const std::string& list) {
            return list == "all" || ("," + list + ",").find("," + name + ",") != std::string::npos;
        };
        if (named(options_.reach) && kinds_[kind].aimedAt == 0)
            Break("soak", "coverage",
                  name + ": meant to be reached, yet no window of this kind was checked after a "
                         "hotkey aimed at it");
        if (named(options_.hangAtEnd) && kinds_[kind].hungAtEnd == 0)
            Break("soak", "coverage", name + ": meant to hang at an end, yet never did");
    }
}

void Soak::CheckAfterEnd(DWORD endedProcess, const std::vector<uint32_t>& hangsBefore,
                         const std::vector<bool>& busyBefore)
{
    // A window that hung around the end gets its show once it answers: wait for that. A show
    // queued by the end may itself make a window hang first: give it the time to start.
    PumpMessages(kSettleTime);
    zoo_.WaitUntilAwake(kAwakeWait);
    PumpMessages(kSettleTime);
    for (int kind = 0; kind < zoo::kKindCount; ++kind) {
        bool disturbed = busyBefore[kind] || zoo_.record(kind).hangs != hangsBefore[kind];
        if (disturbed) ++kinds_[kind].hungAtEnd;
        for (int slot = 0; slot < zoo::kMaxWindows; ++slot)
            CheckWindow(kind, slot, Scope::AfterEnd, endedProcess, disturbed);
    }
}

void Soak::CheckWindow(int kind, int slot, Scope scope, DWORD endedProcess, bool disturbed)
{
    const wchar_t* name = zoo::kKinds[kind].windows[slot];
    if (name == nullptr) return;
    const std::string where = Narrow(name);
    const zoo::Record& record = zoo_.record(kind);
    const zoo::WindowRecord& own = record.windows[slot];
    Reading reading;
    if (!ReadSteadily(record, slot, reading)) {
        // Within the run its program may be acting, or it may be gone for a while; with the zoo
        // at rest a window that never settles is itself a finding.
        ++kinds_[kind].unsettled;
        const std::string what = reading.window == nullptr || !IsWindow(reading.window)
                                     ? std::string("no window")
                                     : "readings that never agreed in " +
                                           std::to_string(kReadAttempts) + " tries " +
                                           std::to_string(kReadPause) + " ms apart";
        if (scope == Scope::Final)
            Break(where, "settles", what + ", with the zoo at rest");
        else
            Annotate(where + " not checked: " + what);
        return;
    }
    const HWND window = reading.window;
    const bool visible = reading.visible, ownHidden = reading.ownHidden;
    ++counts_.windowsChecked;
    auto check = [&](const char* invariant, bool holds, const std::string& detail) {
        Verdict(window, where, invariant, holds, detail);
    };

    // A window that hung around the end may still be hanging, its show queued behind the hang:
    // the final check, with the zoo at rest, sees it.
    if (scope == Scope::AfterEnd && disturbed) return;
    ++kinds_[kind].checked;
    if (aimedAt_.erase(zoo::ToBits(window)) != 0) ++kinds_[kind].aimedAt;
    check("visible", visible || ownHidden, "hidden, yet its own program did not hide it");
    check("own-hide", !visible || !ownHidden,
          "shown, yet its own program hid it last (" +
              Seconds(GetTickCount() - reading.ownHideTick) + " ago) and no Alt+X showed it since");

    std::string marks = GlimvaneMarks(window);
    if (scope == Scope::AfterEnd) {
        check("marks", marks.empty() || MarkingProcess(window) != endedProcess,
              "the ended run's marks left: " + marks);
        // What an earlier, killed run changed is the next start's to give back.
        if (!marks.empty()) return;
    } else {
        check("marks", marks.empty(), "Glimvane's marks left: " + marks);
    }
    if (marks.empty() && touched_.erase(zoo::ToBits(window)) != 0) ++kinds_[kind].givenBack;
    std::string styleDifference = ExStyleDifference(reading.ownExStyle, reading.exStyle);
    check("ex-style", styleDifference.empty(),
          "extended style differs from its own: " + styleDifference);
    std::string layeredDifference = LayeredDifference(window, own);
    check("layered", layeredDifference.empty(), layeredDifference);
    if (kind == zoo::IndexOf(L"perpixel") && slot == 0) {
        std::string fault = RedrawFault(kind);
        check("per-pixel", fault.empty(), fault);
    }
    RECT client = ClientRect(window);
    check("client-area",
          IsIconic(window) || (client.right > 0 && client.bottom > 0) ||
              oddSizeAsked_.count(zoo::ToBits(window)) != 0,
          "no client area (" + std::to_string(client.right) + " x " +
              std::to_string(client.bottom) + "), yet no size without one was asked");
}

// A window's invariant is reported when it breaks, not again at every check while it stays
// broken.
void Soak::Verdict(HWND window, const std::string& where, const char* invariant, bool holds,
                   const std::string& detail)
{
    auto key = std::make_pair(zoo::ToBits(window), std::string(invariant));
    if (holds) {
        brokenNow_.erase(key);
    } else if (brokenNow_.insert(key).second) {
        Break(where, invariant, detail);
    }
}

// Why the per-pixel window's program cannot draw it; empty when it can.
std::string Soak::RedrawFault(int kind)
{
    const zoo::Record& record = zoo_.record(kind);
    uint32_t before = record.redraws;
    zoo_.Post(kind, zoo::kRedraw);
    if (!WaitUntil([&] { return record.redraws != before; }, kRedrawWait))
        return "its program did not draw it within " + std::to_string(kRedrawWait) + " ms";
    if (record.lastRedrawError != 0)
        return "UpdateLayeredWindow fails (error " + std::to_string(record.lastRedrawError) + ")";
    return {};
}

void Soak::Finish()
{
    Remember("final: the zoo frozen, Glimvane ended, started and ended again");
    for (int kind = 0; kind < zoo::kKindCount; ++kind)
        zoo_.Post(kind, zoo::kFreeze);
    WaitUntil(
        [&] {
            for (int kind = 0; kind < zoo::kKindCount; ++kind)
                if (zoo_.Window(kind, 0) == nullptr) return false;
            return !zoo_.AnyBusy();
        },
        kAwakeWait);
    End(Op::End);
    Start();
    PumpMessages(kSettleTime);
    End(Op::End);
    zoo_.WaitUntilAwake(kAwakeWait);
    PumpMessages(kSettleTime);
    for (int kind = 0; kind < zoo::kKindCount; ++kind)
        for (int slot = 0; slot < zoo::kMaxWindows; ++slot)
            CheckWindow(kind, slot, Scope::Final);
    CheckCoverage();
}
