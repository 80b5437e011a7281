#include "tests/soak/soak.h"

#include "tests/common/test_windows.h"
#include "tests/soak/soak_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace {
// A start waits for no window: its window shows at once, a loaded machine given some time.
constexpr DWORD kStartLimit = 2500;
constexpr int kStartRetries = 3;
constexpr size_t kRecentShown = 8;
// How long after the look that follows a press Glimvane may still be taking it.
constexpr DWORD kPressTakenWithin = 100;

// The server may hold a stale pointer position: a move to the point it believes current then
// moves nothing, so the pointer passes through a neighbouring pixel first.
void MovePointer(POINT point)
{
    point.x = std::clamp<LONG>(point.x, 1, GetSystemMetrics(SM_CXSCREEN) - 2);
    point.y = std::clamp<LONG>(point.y, 0, GetSystemMetrics(SM_CYSCREEN) - 1);
    SetCursorPos(point.x + 1, point.y);
    SetCursorPos(point.x, point.y);
}
} // namespace

bool Soak::Prepare()
{
    begun_ = GetTickCount();
    if (!zoo_.Start()) {
        printf("soak: the zoo did not start\n");
        return false;
    }
    Start();
    return glimvaneRuns_;
}

void Soak::Run()
{
    const DWORD start = GetTickCount();
    while ((options_.seconds == 0 || GetTickCount() - start < options_.seconds * 1000) &&
           (options_.operations == 0 || operation_ < options_.operations)) {
        Operation operation = generator_.Next();
        ++operation_;
        std::string line =
            "#" + std::to_string(operation_) + " " + Seconds(Elapsed()) + " " + Describe(operation);
        Remember(line);
        Do(operation);
        AfterOperation();
    }
}

void Soak::Do(const Operation& o)
{
    switch (o.op) {
    case Op::Point:
        PointAt(o);
        break;
    case Op::PointDesktop:
        MovePointer(zoo::OnDesktopStrip(o.a));
        break;
    case Op::Press:
        Press(o.key, 1, 0);
        break;
    case Op::Hold:
        Press(o.key, o.a, o.b);
        break;
    case Op::TypeSize:
        if (!glimvaneRuns_) break;
        // What the boxes hold is unknown when they did not answer: taken as odd.
        sizesSane_ =
            glimvane_.TypeSize(o.width, o.height) && IsSaneSize(o.width) && IsSaneSize(o.height);
        break;
    case Op::Unlock:
        if (glimvaneRuns_) glimvane_.EmptyTargetBox();
        break;
    case Op::Hang:
        zoo_.Post(o.zoo, zoo::kHang, static_cast<WPARAM>(o.a));
        NoteHung(o.zoo);
        ++counts_.zooEvents;
        break;
    case Op::Vanish:
        zoo_.Post(o.zoo, zoo::kVanish, static_cast<WPARAM>(o.a));
        ++counts_.zooEvents;
        break;
    case Op::OwnToggle:
        zoo_.Post(o.zoo, zoo::kOwnToggle);
        ++counts_.zooEvents;
        break;
    case Op::OwnExStyle:
        zoo_.Post(o.zoo, zoo::kOwnExStyle, static_cast<WPARAM>(o.a));
        ++counts_.zooEvents;
        break;
    case Op::GoHome:
        zoo_.Post(o.zoo, zoo::kGoHome);
        ++counts_.zooEvents;
        break;
    case Op::Arm:
        zoo_.Post(o.zoo, zoo::kArm, static_cast<WPARAM>(o.a), o.b);
        NoteHung(o.zoo);
        ++counts_.zooEvents;
        break;
    case Op::Pause:
        PumpMessages(static_cast<DWORD>(o.a));
        break;
    case Op::End:
    case Op::Kill:
    case Op::Crash:
        End(o.op);
        break;
    case Op::Start:
        Start();
        break;
    }
}

void Soak::AfterOperation()
{
    if (!glimvaneRuns_) return;
    DWORD code = 0;
    if (glimvane_.EndedByItself(code)) {
        char detail[64];
        snprintf(detail, sizeof detail, "ended by itself, exit code 0x%08lX",
                 static_cast<unsigned long>(code));
        Break("glimvane", "died", detail);
        glimvaneRuns_ = false;
        return;
    }
    int sizeBoxes = 0;
    std::vector<std::wstring> unexpected = glimvane_.CloseMessageBoxes(sizeBoxes);
    for (const std::wstring& text : unexpected)
        Break("glimvane", "boxes", "a message box no one asked for: " + Utf8(text));
    counts_.sizeBoxes += sizeBoxes;
    mostBoxesThisRun_ =
        std::max(mostBoxesThisRun_, sizeBoxes + static_cast<int>(unexpected.size()));
    glimvane_.SampleMemory();
    NoteTouched();
}

void Soak::PointAt(const Operation& o)
{
    HWND window = zoo_.Window(o.zoo, o.slot);
    RECT rect = zoo::Home(o.zoo);
    if (window != nullptr && IsWindow(window)) {
        RECT now = WindowRect(window);
        if (now.right > now.left && now.bottom > now.top) rect = now;
    }
    MovePointer({rect.left + (rect.right - rect.left) * o.a / 1000,
                 rect.top + (rect.bottom - rect.top) * o.b / 1000});
}

void Soak::Press(WORD key, int presses, int pace)
{
    if (!glimvaneRuns_) return;
    // Which window Alt+Z finds is only known to be one of those under the pointer from just
    // before the press to just after it: windows come and go meanwhile.
    bool oddSize = key == 'Z' && !sizesSane_;
    std::vector<uint32_t> changesBefore;
    if (oddSize) {
        NoteSizeAsked();
        changesBefore = ZooChanges();
    }
    if (key == 'Z') {
        POINT point = {};
        GetCursorPos(&point);
        NoteAimedAt(WindowFromPoint(point));
    }
    if (presses == 1) {
        PressHotkey(key);
        ++counts_.presses;
    } else {
        PressWithAltHeld(std::vector<WORD>(static_cast<size_t>(presses), key),
                         static_cast<DWORD>(pace), [&] {
                             if (oddSize) NoteSizeAsked();
                         });
        counts_.presses += presses;
        ++counts_.holds;
        mostHeldPressesThisRun_ = std::max(mostHeldPressesThisRun_, presses);
    }
    if (oddSize) {
        NoteSizeAsked();
        NoteSizeAskedOfActing(changesBefore);
    }
    // The window the three locking hotkeys act on, for whoever reads the run.
    if (key != 'Z') {
        PumpMessages(30);
        HWND locked = glimvane_.LockedWindow();
        NoteAimedAt(locked);
        Annotate("locked: " + NameOf(locked));
    }
}

// The last few operations, shown with what breaks after them.
void Soak::Remember(const std::string& line)
{
    recent_.push_back(line);
    if (recent_.size() > kRecentShown) recent_.pop_front();
    contextShown_ = false;
    if (options_.verbose) printf("%s\n", line.c_str());
}

void Soak::Annotate(const std::string& note)
{
    if (!recent_.empty()) recent_.back() += " (" + note + ")";
    if (options_.verbose) printf("    %s\n", note.c_str());
}

// A window as the soak names it: by its place in the zoo, or by its class.
std::string Soak::NameOf(HWND window) const
{
    int kind = zoo_.KindOf(window);
    for (int slot = 0; kind >= 0 && slot < zoo::kMaxWindows; ++slot)
        if (zoo_.Window(kind, slot) == window) return Narrow(zoo::kKinds[kind].windows[slot]);
    if (window == nullptr) return "none";
    wchar_t className[64] = {};
    if (!IsWindow(window) || GetClassNameW(window, className, 64) == 0) return "a window gone";
    return Narrow(className);
}

// The window under the pointer, with its ancestors and the siblings there (Glimvane picks the
// smallest), may be given a size that leaves it no client area.
void Soak::NoteSizeAsked()
{
    POINT point = {};
    GetCursorPos(&point);
    HWND found = WindowFromPoint(point);
    if (found == nullptr) return;
    for (HWND window = found; window != nullptr; window = GetAncestor(window, GA_PARENT))
        oddSizeAsked_.insert(zoo::ToBits(window));
    HWND parent = GetParent(found);
    for (HWND sibling = GetWindow(found, GW_HWNDFIRST); sibling != nullptr;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        RECT rect = WindowRect(sibling);
        if (GetParent(sibling) == parent && PtInRect(&rect, point))
            oddSizeAsked_.insert(zoo::ToBits(sibling));
    }
}

std::vector<uint32_t> Soak::ZooChanges() const
{
    std::vector<uint32_t> changes;
    for (int kind = 0; kind < zoo::kKindCount; ++kind)
        changes.push_back(zoo_.record(kind).changes);
    return changes;
}

// A window that its program shows or makes anew between the look before the press and
// Glimvane's, and that the size asked then moves from under the pointer before the look after,
// is seen by neither look: every window of a kind whose program acted meanwhile may have been
// the one found (seed 2718281828 meets it at its operation 354, a window back from vanishing).
// Glimvane may also take the press a little after the look: it is given the time.
void Soak::NoteSizeAskedOfActing(const std::vector<uint32_t>& changesBefore)
{
    PumpMessages(kPressTakenWithin);
    for (int kind = 0; kind < zoo::kKindCount; ++kind) {
        const zoo::Record& record = zoo_.record(kind);
        if (record.changes == changesBefore[kind] && record.acting == 0) continue;
        for (int slot = 0; slot < zoo::kMaxWindows; ++slot)
            if (HWND window = zoo_.Window(kind, slot)) oddSizeAsked_.insert(zoo::ToBits(window));
    }
}

void Soak::Start()
{
    if (glimvaneRuns_) return;
    ++counts_.starts;
    bool started = glimvane_.Start();
    // Wine now and then fails to make a process at all: no fault of Glimvane's.
    for (int retry = 0; !started && glimvane_.startError() != 0 && retry < kStartRetries; ++retry) {
        PumpMessages(500);
        started = glimvane_.Start();
    }
    if (glimvane_.startError() != 0) {
        Break("soak", "environment",
              "glimvane.exe could not be started: error " + std::to_string(glimvane_.startError()));
        return;
    }
    Annotate("its window shown after " + std::to_string(glimvane_.startMilliseconds()) + " ms");
    counts_.slowestStart = std::max(counts_.slowestStart, glimvane_.startMilliseconds());
    if (!started) {
        Break("glimvane", "start",
              "its window did not show (" + std::to_string(glimvane_.startMilliseconds()) + " ms)");
        return;
    }
    if (glimvane_.startMilliseconds() > kStartLimit)
        Break("glimvane", "start-prompt",
              "its window showed only after " + std::to_string(glimvane_.startMilliseconds()) +
                  " ms");
    glimvaneRuns_ = true;
    mostBoxesThisRun_ = 0;
    mostHeldPressesThisRun_ = 0;
    kindsHungThisRun_.clear();
    for (int kind = 0; kind < zoo::kKindCount; ++kind)
        if (zoo_.record(kind).busy != 0 || zoo_.record(kind).armed != 0) NoteHung(kind);
    // A new run's boxes are empty.
    sizesSane_ = false;
}

void Soak::End(Op how)
{
    if (!glimvaneRuns_) return;
    std::vector<uint32_t> hangsBefore;
    std::vector<bool> busyBefore;
    for (int kind = 0; kind < zoo::kKindCount; ++kind) {
        hangsBefore.push_back(zoo_.record(kind).hangs);
        busyBefore.push_back(zoo_.record(kind).busy != 0 || zoo_.record(kind).armed != 0);
    }
    NoteTouched();
    DWORD process = glimvane_.id();
    Ending ending = how == Op::End    ? glimvane_.EndFromTray()
                    : how == Op::Kill ? glimvane_.Kill()
                                      : glimvane_.Crash();
    glimvaneRuns_ = false;
    char note[64];
    snprintf(note, sizeof note, "gone after %lu ms, exit code 0x%lX",
             static_cast<unsigned long>(ending.milliseconds),
             static_cast<unsigned long>(ending.code));
    Annotate(note);
    ++(how == Op::End ? counts_.ends : how == Op::Kill ? counts_.kills : counts_.crashes);
    CheckThreadsAndMemory();
    CheckEnding(how, ending);
    // A killed run gives back nothing: the next start does.
    if (how != Op::Kill) CheckAfterEnd(process, hangsBefore, busyBefore);
}

void Soak::Break(const std::string& where, const std::string& invariant, const std::string& detail)
{
    broken_.push_back({operation_, Elapsed(), where, invariant, detail});
    printf("BROKEN after #%d (%s) %s [%s]: %s\n", operation_, Seconds(Elapsed()).c_str(),
           where.c_str(), invariant.c_str(), detail.c_str());
    if (!contextShown_ && !options_.verbose) {
        for (const std::string& line : recent_)
            printf("    %s\n", line.c_str());
        contextShown_ = true;
    }
    fflush(stdout);
}

void Soak::Report() const
{
    printf("\nsoak: seed %llu, %s, %d operations: %d presses (%d held), %d zoo events, "
           "%d size boxes closed\n",
           static_cast<unsigned long long>(options_.seed), Seconds(Elapsed()).c_str(), operation_,
           counts_.presses, counts_.holds, counts_.zooEvents, counts_.sizeBoxes);
    printf("soak: Glimvane started %d times, ended from its tray %d, killed %d, crashed %d; "
           "%d windows checked\n",
           counts_.starts, counts_.ends, counts_.kills, counts_.crashes, counts_.windowsChecked);
    printf("soak: slowest start %lu ms, slowest end %lu ms; most threads beyond its start %d "
           "(that run's bound %d), most private memory beyond its start %llu KiB (bound %llu "
           "KiB)\n",
           static_cast<unsigned long>(counts_.slowestStart),
           static_cast<unsigned long>(counts_.slowestEnd), counts_.mostExtraThreads,
           counts_.threadBound, static_cast<unsigned long long>(counts_.mostExtraMemory >> 10),
           static_cast<unsigned long long>(counts_.memoryBound >> 10));
    printf("soak: per kind: windows checked, of those after a hotkey aimed at them and after "
           "Glimvane had marked them; ends while it hung; windows not settled\n");
    for (int kind = 0; kind < zoo::kKindCount; ++kind)
        printf("  %-12s %4d checked, %4d aimed at, %4d given back; %4d hung at an end; %4d not "
               "settled\n",
               Narrow(zoo::kKinds[kind].name).c_str(), kinds_[kind].checked, kinds_[kind].aimedAt,
               kinds_[kind].givenBack, kinds_[kind].hungAtEnd, kinds_[kind].unsettled);
    // Each kind of break once, with how often and where first: the lines above give them all.
    std::map<std::string, std::pair<int, const Broken*>> kinds;
    for (const Broken& broken : broken_) {
        auto& entry = kinds[broken.where + " [" + broken.invariant + "]"];
        if (entry.first++ == 0) entry.second = &broken;
    }
    printf("soak: %zu broken invariants%s\n", broken_.size(), broken_.empty() ? "" : ":");
    for (const auto& [key, entry] : kinds)
        printf("  %dx %s, first after #%d (%s): %s\n", entry.first, key.c_str(),
               entry.second->operation, Seconds(entry.second->at).c_str(),
               entry.second->detail.c_str());
    if (!broken_.empty())
        printf("soak: to replay up to the first: soak --seed %llu --operations %d --verbose\n",
               static_cast<unsigned long long>(options_.seed), broken_.front().operation);
    fflush(stdout);
}
