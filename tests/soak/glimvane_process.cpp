/*
 * Drives glimvane.exe from outside for the soak. Start launches it, waits for its main window to
 * show, then records baseline thread and memory counts and starts a ThreadSampler. Its edit boxes
 * are found by points in the main window's client area and are read or written with timed sends,
 * so a hung interface yields false rather than blocking the soak. All three ends pass through
 * WaitForEnd, which clears mainWindow_; EndedByItself relies on that to tell an end the soak asked
 * for from one the process took on its own.
 */
#include "tests/soak/glimvane_process.h"

#include "tests/common/test_windows.h"

#include <psapi.h>

#include <algorithm>
#include <iterator>

namespace {
constexpr wchar_t kMainClass[] = L"GlimvaneMain";
constexpr wchar_t kMainCaption[] = L"Glimvane";
constexpr wchar_t kInfoCaption[] = L"信息：";
constexpr wchar_t kErrorCaption[] = L"错误";
constexpr wchar_t kMissingSizeText[] = L"请先填写窗口尺寸";
constexpr UINT kExitCommand = 20001;
constexpr DWORD kStartLimit = 10000;
// Well beyond any end that is merely slow: how long a stuck end takes is worth knowing.
constexpr DWORD kEndGiveUp = 20000;
// Long enough for a user-interface thread that is merely busy.
constexpr UINT kAnswerTime = 1000;
// The boxes, by their place in the main window's client area.
constexpr POINT kWidthBox = {56, 24};
constexpr POINT kHeightBox = {112, 24};
constexpr POINT kTargetBox = {56, 56};
} // namespace

bool GlimvaneProcess::Start()
{
    // Old state is dropped first, so a failed start leaves running() false, Box() null and no
    // sampler watching a previous process.
    sampler_.reset();
    program_.reset();
    mainWindow_ = nullptr;
    DWORD started = GetTickCount();
    program_ = std::make_unique<Program>(L"glimvane.exe");
    if (!program_->started()) {
        startError_ = GetLastError();
        // The time is recorded even on failure, so a slow failing start still shows its cost.
        startMilliseconds_ = GetTickCount() - started;
        return false;
    }
    startError_ = 0;
    mainWindow_ = program_->FindWindowOf(kMainClass, kMainCaption, kStartLimit);
    bool shown = mainWindow_ != nullptr &&
                 WaitUntil([&] { return IsWindowVisible(mainWindow_) != FALSE; }, kStartLimit);
    startMilliseconds_ = GetTickCount() - started;
    if (!shown) return false;
    // Keys sent before X has moved its focus to the new window can go astray.
    WaitUntil([&] { return GetForegroundWindow() == mainWindow_; }, 1000);
    // Baselines are taken only after the window shows; the peaks start at them and only grow from
    // here.
    threadsAtStart_ = ThreadCount(program_->id());
    peakThreads_ = threadsAtStart_;
    memoryAtStart_ = PrivateMemory();
    peakMemory_ = memoryAtStart_;
    sampler_ = std::make_unique<ThreadSampler>(program_->id());
    return true;
}

bool GlimvaneProcess::running() const
{
    return program_ && WaitForSingleObject(program_->handle(), 0) == WAIT_TIMEOUT;
}

Ending GlimvaneProcess::WaitForEnd(DWORD asked)
{
    Ending ending;
    // ending.milliseconds is measured before any forced kill, so a stuck end reports about
    // kEndGiveUp rather than the extra kill time.
    DWORD waited = WaitForSingleObject(program_->handle(), kEndGiveUp);
    ending.milliseconds = GetTickCount() - asked;
    ending.gone = waited == WAIT_OBJECT_0;
    if (!ending.gone) {
        // An end that never comes is forced, so the next Start never meets a process still holding
        // its windows; ending.gone stays false to report it.
        TerminateProcess(program_->handle(), 1);
        WaitForSingleObject(program_->handle(), 5000);
    }
    GetExitCodeProcess(program_->handle(), &ending.code);
    // The sampler's peak is copied before the sampler goes, so peakThreads() still answers after
    // the end.
    if (sampler_) peakThreads_ = sampler_->peak();
    sampler_.reset();
    mainWindow_ = nullptr;
    return ending;
}

Ending GlimvaneProcess::EndFromTray()
{
    DWORD asked = GetTickCount();
    PostMessageW(mainWindow_, WM_COMMAND, kExitCommand, 0);
    return WaitForEnd(asked);
}

Ending GlimvaneProcess::Kill()
{
    DWORD asked = GetTickCount();
    TerminateProcess(program_->handle(), 1);
    return WaitForEnd(asked);
}

Ending GlimvaneProcess::Crash()
{
    DWORD asked = GetTickCount();
    // The remote thread starts at an address holding no code, so the process is expected to end by
    // itself with a fault that WaitForEnd then records.
    HANDLE thread = CreateRemoteThread(program_->handle(), nullptr, 0,
                                       reinterpret_cast<LPTHREAD_START_ROUTINE>(INT_PTR{16}),
                                       nullptr, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
    return WaitForEnd(asked);
}

bool GlimvaneProcess::EndedByItself(DWORD& code) const
{
    // A null mainWindow_ means no start or an end already waited on, so only an exit nobody asked
    // for returns true.
    if (!program_ || mainWindow_ == nullptr || running()) return false;
    GetExitCodeProcess(program_->handle(), &code);
    return true;
}

HWND GlimvaneProcess::Box(int x, int y) const
{
    return mainWindow_ != nullptr ? ChildAt(mainWindow_, x, y) : nullptr;
}

bool GlimvaneProcess::SetBoxText(HWND box, const std::wstring& text)
{
    DWORD_PTR result = 0;
    return box != nullptr &&
           SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                               SMTO_ABORTIFHUNG, kAnswerTime, &result) != 0;
}

bool GlimvaneProcess::TypeSize(const std::wstring& width, const std::wstring& height)
{
    // Short-circuits: when the width box does not answer, the height is left as it was.
    return SetBoxText(Box(kWidthBox.x, kWidthBox.y), width) &&
           SetBoxText(Box(kHeightBox.x, kHeightBox.y), height);
}

bool GlimvaneProcess::EmptyTargetBox()
{
    return SetBoxText(Box(kTargetBox.x, kTargetBox.y), L"");
}

HWND GlimvaneProcess::LockedWindow() const
{
    HWND box = Box(kTargetBox.x, kTargetBox.y);
    wchar_t text[32] = {};
    DWORD_PTR length = 0;
    if (box == nullptr ||
        !SendMessageTimeoutW(box, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, kAnswerTime, &length) ||
        length == 0)
        return nullptr;
    // The box holds the handle as decimal text; text that is not a number reads as 0, which is a
    // null handle.
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(_wtoi(text)));
}

std::vector<std::wstring> GlimvaneProcess::CloseMessageBoxes(int& sizeBoxes)
{
    std::vector<std::wstring> unexpected;
    if (!program_) return unexpected;
    for (const wchar_t* caption : {kInfoCaption, kErrorCaption})
        for (HWND box : TopLevelWindowsOf(program_->id(), L"#32770", caption)) {
            // A box is found as soon as it is made, and still while it goes: its text is read
            // once it shows and before its controls go.
            wchar_t text[256] = {};
            // Boxes that are not shown yet, or whose text is already gone, are left for a later
            // call rather than counted twice or empty.
            if (!IsWindowVisible(box) ||
                GetDlgItemTextW(box, 0xFFFF, text, static_cast<int>(std::size(text))) == 0)
                continue;
            // The caption pointers are compared directly; this works because caption always comes
            // from the two constants in the loop.
            if (caption == kInfoCaption && std::wstring(text) == kMissingSizeText)
                ++sizeBoxes;
            else
                unexpected.push_back(std::wstring(caption) + L" " + text);
            // Posting IDOK closes the box without waiting on Glimvane's thread.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
    return unexpected;
}

SIZE_T GlimvaneProcess::PrivateMemory() const
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    // Zero means no process or a failed query; SampleMemory's max then leaves the peak unchanged.
    if (!program_ || !K32GetProcessMemoryInfo(program_->handle(), &counters, sizeof counters))
        return 0;
    // The private bytes: Wine leaves PROCESS_MEMORY_COUNTERS_EX's PrivateUsage at 0.
    return counters.PagefileUsage;
}

void GlimvaneProcess::SampleMemory()
{
    if (running()) peakMemory_ = std::max(peakMemory_, PrivateMemory());
}
