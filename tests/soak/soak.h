#pragma once

// The soak: seeded operations on Glimvane and the zoo, a model of what the user asked, and the
// invariants checked after each end and once more at the end of the run.

#include "tests/soak/glimvane_process.h"
#include "tests/soak/operations.h"
#include "tests/soak/zoo_processes.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SoakOptions {
    uint64_t seed = 1;
    DWORD seconds = 30; // 0 for no limit
    int operations = 0; // stop after this many, 0 for no limit
    // The kinds of the zoo (their names, comma-separated, or "all") that the run must reach: a
    // window of each aimed at by a hotkey and checked after that.
    std::string reach;
    // The kinds (or "all") that must have hung, in a handler or inside a message, at an end.
    std::string hangAtEnd;
    bool verbose = false;
};

// A broken invariant: where (the window kind, or "glimvane"), which, and what differs.
struct Broken {
    int operation; // the last operation carried out before it was found
    DWORD at;      // milliseconds into the run
    std::string where;
    std::string invariant;
    std::string detail;
};

class Soak {
  public:
    explicit Soak(const SoakOptions& options) : options_(options), generator_(options.seed) {}
    // Starts the zoo and Glimvane; false when they could not be started.
    bool Prepare();
    // Operations until the time or the count is up.
    void Run();
    // Ends Glimvane, starts and ends it once more so that a killed run's windows are given back,
    // and checks every window.
    void Finish();
    void Report() const;
    bool anyBroken() const { return !broken_.empty(); }

  private:
    // Which checks apply: after the last end of the run, everything; after an end within it,
    // what that end alone must have given back.
    enum class Scope { Final, AfterEnd };

    void Do(const Operation& operation);
    void AfterOperation();
    void PointAt(const Operation& operation);
    void Press(WORD key, int presses, int pace);
    void NoteSizeAsked();
    std::vector<uint32_t> ZooChanges() const;
    void NoteSizeAskedOfActing(const std::vector<uint32_t>& changesBefore);
    void Start();
    void End(Op how);
    void CheckEnding(Op how, const Ending& ending);
    void CheckThreadsAndMemory();
    void NoteTouched();
    void NoteAimedAt(HWND window);
    void NoteHung(int kind);
    void CheckCoverage();
    void CheckAfterEnd(DWORD endedProcess, const std::vector<uint32_t>& hangsBefore,
                       const std::vector<bool>& busyBefore);
    void CheckWindow(int kind, int slot, Scope scope, DWORD endedProcess = 0,
                     bool disturbed = false);
    void Verdict(HWND window, const std::string& where, const char* invariant, bool holds,
                 const std::string& detail);
    std::string RedrawFault(int kind);
    std::string NameOf(HWND window) const;
    void Remember(const std::string& line);
    void Annotate(const std::string& note);
    void Break(const std::string& where, const std::string& invariant, const std::string& detail);
    DWORD Elapsed() const { return GetTickCount() - begun_; }

    SoakOptions options_;
    Generator generator_;
    ZooProcesses zoo_;
    GlimvaneProcess glimvane_;
    bool glimvaneRuns_ = false;

    // The model of what the user asked; what each window's own program did is in the zoo's
    // records.
    std::set<uint32_t> oddSizeAsked_; // windows asked for a size they may not take
    bool sizesSane_ = false;          // what Glimvane's size boxes hold

    DWORD begun_ = 0;
    int operation_ = 0;
    bool contextShown_ = false;
    std::deque<std::string> recent_;
    std::vector<Broken> broken_;
    std::set<std::pair<uint32_t, std::string>> brokenNow_; // by window handle
    // Windows that a hotkey aimed at, and those that carried Glimvane's marks, since they were
    // last checked, by handle: their next check is one of what Glimvane did to them and gave back.
    std::set<uint32_t> aimedAt_, touched_;

    // What the run of Glimvane now going can explain beyond the threads it started with: a
    // command waiting on each window of a kind that hung meanwhile, a thread behind each message
    // box open at once, and the presses of one held key, whose threads a loaded machine may not
    // have ended before the next press comes.
    std::set<int> kindsHungThisRun_;
    int mostBoxesThisRun_ = 0;
    int mostHeldPressesThisRun_ = 0;

    // Per kind of the zoo: its windows checked, checks of a window that a hotkey had aimed at or
    // Glimvane had marked since its last check, ends while the kind hung, and checks skipped
    // because its readings never agreed.
    struct KindCounts {
        int checked = 0, aimedAt = 0, givenBack = 0, hungAtEnd = 0, unsettled = 0;
    };
    KindCounts kinds_[zoo::kKindCount];

    struct Counts {
        int presses = 0, holds = 0, sizeBoxes = 0, zooEvents = 0;
        int ends = 0, kills = 0, crashes = 0, starts = 0;
        int windowsChecked = 0;
        DWORD slowestEnd = 0, slowestStart = 0;
        int mostExtraThreads = 0, threadBound = 0; // the bound of the run with the most
        SIZE_T mostExtraMemory = 0, memoryBound = 0;
    } counts_;
};
