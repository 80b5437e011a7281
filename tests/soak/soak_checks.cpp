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
// Beyond those Glimvane has at its start: presses waiting on hung windows, boxes asking for a
// size while they are open.
constexpr int kMostExtraThreads = 24;
constexpr SIZE_T kMostExtraMemory = SIZE_T{48} << 20;
constexpr DWORD kAwakeWait = 8000;
// Long enough for queued shows to be carried out by windows that answer.
constexpr DWORD kSettleTime = 300;
// A window's state is read until two readings this far apart agree.
constexpr DWORD kReadPause = 15;
constexpr int kReadAttempts = 20;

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
    int extraThreads = glimvane_.peakThreads() - glimvane_.threadsAtStart();
    SIZE_T extraMemory = glimvane_.peakMemory() > glimvane_.memoryAtStart()
                             ? glimvane_.peakMemory() - glimvane_.memoryAtStart()
                             : 0;
    counts_.mostExtraThreads = std::max(counts_.mostExtraThreads, extraThreads);
    counts_.mostExtraMemory = std::max(counts_.mostExtraMemory, extraMemory);
    if (extraThreads > kMostExtraThreads)
        Break("glimvane", "threads",
              std::to_string(glimvane_.peakThreads()) + " threads, " +
                  std::to_string(glimvane_.threadsAtStart()) + " at its start");
    if (extraMemory > kMostExtraMemory)
        Break("glimvane", "memory",
              std::to_string(glimvane_.peakMemory() >> 10) + " KiB private, " +
                  std::to_string(glimvane_.memoryAtStart() >> 10) + " KiB at its start");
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
    if (!ReadSteadily(record, slot, reading)) return;
    const HWND window = reading.window;
    const bool visible = reading.visible, ownHidden = reading.ownHidden;
    ++counts_.windowsChecked;
    auto check = [&](const char* invariant, bool holds, const std::string& detail) {
        Verdict(window, where, invariant, holds, detail);
    };

    // A window that hung around the end may still be hanging, its show queued behind the hang:
    // the final check, with the zoo at rest, sees it.
    if (scope == Scope::AfterEnd && disturbed) return;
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
    std::string styleDifference = ExStyleDifference(reading.ownExStyle, reading.exStyle);
    check("ex-style", styleDifference.empty(),
          "extended style differs from its own: " + styleDifference);
    std::string layeredDifference = LayeredDifference(window, own);
    check("layered", layeredDifference.empty(), layeredDifference);
    if (kind == zoo::IndexOf(L"perpixel") && slot == 0) {
        bool draws = StillDraws(kind);
        check("per-pixel", draws,
              "UpdateLayeredWindow fails (error " + std::to_string(record.lastRedrawError) + ")");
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

// Whether the per-pixel window's program can still draw it.
bool Soak::StillDraws(int kind)
{
    const zoo::Record& record = zoo_.record(kind);
    uint32_t before = record.redraws;
    zoo_.Post(kind, zoo::kRedraw);
    WaitUntil([&] { return record.redraws != before; }, 2000);
    return record.lastRedrawError == 0;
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
}
