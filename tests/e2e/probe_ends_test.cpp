// What every end promises, seen from outside: the windows given back are shown without being
// activated, the end is over within about two seconds however many windows do not answer, and a
// crash gives back whichever of Glimvane's threads it happens on.

#include "tests/e2e/probe_targets.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
// Counts the times one of the probe's windows is activated.
class ActivationLog {
  public:
    explicit ActivationLog(HWND window) : window_(window)
    {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        previous_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure)));
    }
    ActivationLog(const ActivationLog&) = delete;
    ActivationLog& operator=(const ActivationLog&) = delete;
    ~ActivationLog()
    {
        if (!IsWindow(window_)) return;
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    }

    int activations = 0;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* log = reinterpret_cast<ActivationLog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) ++log->activations;
        return CallWindowProcW(log->previous_, window, message, wParam, lParam);
    }

    HWND window_;
    WNDPROC previous_ = nullptr;
};

enum class End { ExitItem, Crash, KillAndStartAgain };

class QuietEndTest : public HotkeyTest, public testing::WithParamInterface<End> {};

// The user works in another window; whatever way Glimvane ends, the windows it gives back come
// back behind that one, and none of them is ever activated.
TEST_P(QuietEndTest, ShowsTheWindowsItGivesBackWithoutActivatingThem)
{
    TestWindow hidden = MakeTopLevel(TargetPlace());
    TestWindow faded = MakeTopLevel(OtherPlace());
    TestWindow working = MakeTopLevel(ThirdPlace());
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(hidden));
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(faded));
    SetForegroundWindow(working);
    ASSERT_TRUE(TakesTheKeyboard(working));
    ActivationLog hiddenLog(hidden), fadedLog(faded);

    switch (GetParam()) {
    case End::ExitItem:
        PostMessageW(mainWindow, WM_COMMAND, kExitCommand, 0);
        ASSERT_EQ(glimvane->WaitForExit(3000), 0u);
        break;
    case End::Crash:
        ASSERT_TRUE(Crash(*glimvane));
        ASSERT_EQ(glimvane->WaitForExit(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        break;
    case End::KillAndStartAgain:
        Kill(*glimvane);
        ASSERT_NO_FATAL_FAILURE(Start());
        break;
    }
    ASSERT_TRUE(WaitUntil(
        [&] { return IsWindowVisible(hidden) && MarksOn(hidden) == 0 && MarksOn(faded) == 0; }));
    PumpMessages(300);
    EXPECT_EQ(hiddenLog.activations, 0);
    EXPECT_EQ(fadedLog.activations, 0);
    const HWND foreground = GetForegroundWindow();
    EXPECT_NE(foreground, hidden.get());
    // A start shows Glimvane's own window in front; any other end leaves the user's window there.
    EXPECT_EQ(foreground, GetParam() == End::KillAndStartAgain ? mainWindow : working.get());
}

std::string EndName(const testing::TestParamInfo<End>& info)
{
    const char* names[] = {"ExitItem", "Crash", "KillAndStartAgain"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ends, QuietEndTest,
                         testing::Values(End::ExitItem, End::Crash, End::KillAndStartAgain),
                         EndName);

// Windows faded by Glimvane that stop answering just before it ends, placed one below the other
// from the top left of the screen.
std::vector<std::unique_ptr<StalledWindow>> FadedStalledWindows(int count)
{
    std::vector<std::unique_ptr<StalledWindow>> windows;
    const RECT first = TargetPlace();
    for (int i = 0; i < count; ++i) {
        const RECT place = {first.left + 12 * i, first.top + 12 * i, first.left + 12 * i + 240,
                            first.top + 12 * i + 160};
        windows.push_back(std::make_unique<StalledWindow>(place, false));
    }
    return windows;
}

class HungWindowsEndTest : public HotkeyTest {
  protected:
    // Ends Glimvane from its tray menu; how long the process took to go.
    DWORD EndAndTime()
    {
        const DWORD asked = GetTickCount();
        PostMessageW(mainWindow, WM_COMMAND, kExitCommand, 0);
        EXPECT_EQ(glimvane->WaitForExit(3000), 0u);
        const DWORD took = GetTickCount() - asked;
        printf("the end took %lu ms\n", static_cast<unsigned long>(took));
        return took;
    }
};

// Each window that does not answer is waited for a moment, not for the whole end: a window that
// does answer, below three that do not, still gets its style back during the end itself.
TEST_F(HungWindowsEndTest, EachWindowThatDoesNotAnswerCostsTheEndOnlyAMoment)
{
    TestWindow answering = MakeTopLevel(ThirdPlace(), WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW);
    const LONG style = ExStyle(answering);
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(answering));
    auto hung = FadedStalledWindows(3);
    for (auto& window : hung) {
        ASSERT_NE(window->get(), nullptr);
        ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(window->get()));
    }
    // The end visits the windows from the top of the stacking order down.
    SetWindowPos(answering, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (auto& window : hung)
        window->Stall();

    EXPECT_LE(EndAndTime(), 3000u);
    EXPECT_EQ(ExStyle(answering), style) << std::hex << ExStyle(answering);
    EXPECT_EQ(MarksOn(answering), 0);
    for (auto& window : hung) {
        window->Release();
        EXPECT_TRUE(WaitUntil([&] { return Alpha(window->get()) == 255; })) << Alpha(window->get());
    }
}

// However many windows do not answer, the end as a whole waits about a second for them.
TEST_F(HungWindowsEndTest, ManyWindowsThatDoNotAnswerHoldTheEndUpNoLongerThanOne)
{
    auto hung = FadedStalledWindows(16);
    std::vector<LONG> styles;
    for (auto& window : hung) {
        ASSERT_NE(window->get(), nullptr);
        styles.push_back(ExStyle(window->get()));
        ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(window->get()));
    }
    for (auto& window : hung)
        window->Stall();

    EXPECT_LE(EndAndTime(), 3000u);
    for (auto& window : hung)
        window->Release();
    // What the end could not finish, the next start does.
    ASSERT_NO_FATAL_FAILURE(Start());
    for (size_t i = 0; i < hung.size(); ++i) {
        HWND window = hung[i]->get();
        EXPECT_TRUE(WaitUntil([&] { return ExStyle(window) == styles[i] && MarksOn(window) == 0; }))
            << i << ": " << std::hex << ExStyle(window);
    }
}

// A crash where the program itself runs: its user-interface thread, or the thread that serves
// the next hotkey press, made to jump nowhere; or a thread of its own that another program
// starts there.
enum class CrashingThread { UserInterface, Hotkey, Injected };

// The threads of the process, with where each started.
struct ThreadStart {
    DWORD id;
    ULONG_PTR start;
};

std::vector<ThreadStart> ThreadsOf(DWORD processId)
{
    using QueryThread = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
    constexpr int kStartAddress = 9; // ThreadQuerySetWin32StartAddress
    auto query = reinterpret_cast<QueryThread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    std::vector<ThreadStart> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE || query == nullptr) return threads;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        ULONG_PTR start = 0;
        if (thread != nullptr) {
            query(thread, kStartAddress, &start, sizeof start, nullptr);
            CloseHandle(thread);
        }
        threads.push_back({entry.th32ThreadID, start});
    }
    CloseHandle(snapshot);
    return threads;
}

// A thread of the process that started in its own executable and is not the given one: one of
// those that serve hotkey presses, of which one always waits for the next press.
DWORD PressThreadOf(HANDLE process, DWORD processId, DWORD userInterfaceThread)
{
    HMODULE image = nullptr;
    DWORD needed = 0;
    MODULEINFO info = {};
    if (!K32EnumProcessModules(process, &image, sizeof image, &needed) ||
        !K32GetModuleInformation(process, image, &info, sizeof info))
        return 0;
    const auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
    for (const ThreadStart& thread : ThreadsOf(processId))
        if (thread.id != userInterfaceThread && thread.start >= base &&
            thread.start < base + info.SizeOfImage)
            return thread.id;
    return 0;
}

// Makes the thread jump to an address where nothing is, an access violation on that thread, as
// soon as it runs on in its own code.
bool CrashThread(DWORD threadId)
{
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT,
                               FALSE, threadId);
    if (thread == nullptr) return false;
    bool redirected = false;
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_CONTROL;
        if (GetThreadContext(thread, &context)) {
#if defined(_M_X64) || defined(__x86_64__)
            context.Rip = 16;
#else
            context.Eip = 16;
#endif
            redirected = SetThreadContext(thread, &context) != FALSE;
        }
        ResumeThread(thread);
    }
    CloseHandle(thread);
    return redirected;
}

const char* CrashingThreadName(CrashingThread thread)
{
    switch (thread) {
    case CrashingThread::UserInterface:
        return "UserInterface";
    case CrashingThread::Hotkey:
        return "Hotkey";
    default:
        return "Injected";
    }
}

class CrashOnThreadTest : public HotkeyTest, public testing::WithParamInterface<CrashingThread> {};

TEST_P(CrashOnThreadTest, GivesBackBeforeTheProcessDies)
{
    TestWindow hidden = MakeTopLevel(TargetPlace());
    TestWindow faded = MakeTopLevel(OtherPlace(), WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW);
    const LONG fadedStyle = ExStyle(faded);
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(hidden));
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(faded));
    // Once the last command is over, a thread waits for the next press.
    PumpMessages(200);

    if (GetParam() == CrashingThread::Injected) {
        ASSERT_TRUE(Crash(*glimvane));
    } else {
        const DWORD userInterface = GetWindowThreadProcessId(mainWindow, nullptr);
        const DWORD thread = GetParam() == CrashingThread::UserInterface
                                 ? userInterface
                                 : PressThreadOf(glimvane->handle(), glimvane->id(), userInterface);
        ASSERT_NE(thread, 0u) << "no thread waits for a press";
        ASSERT_TRUE(CrashThread(thread));
        // A thread waiting inside a system call goes where its context says once the call
        // returns: the waiting press thread, when the next press wakes it.
        if (GetParam() == CrashingThread::Hotkey) PressHotkey(VK_UP);
    }

    EXPECT_EQ(glimvane->WaitForExit(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(hidden) != FALSE; }));
    EXPECT_EQ(ExStyle(faded), fadedStyle) << std::hex << ExStyle(faded);
    EXPECT_EQ(MarksOn(hidden), 0);
    EXPECT_EQ(MarksOn(faded), 0);
}

INSTANTIATE_TEST_SUITE_P(Threads, CrashOnThreadTest,
                         testing::Values(CrashingThread::UserInterface, CrashingThread::Hotkey,
                                         CrashingThread::Injected),
                         [](const testing::TestParamInfo<CrashingThread>& info) {
                             return std::string(CrashingThreadName(info.param));
                         });

} // namespace
