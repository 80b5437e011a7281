#include "winops/show_watch.h"

#include "winops/primitives.h"

#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The hooks the watch holds, with the process each listens to. Wine reports no shows and hides to
// any hook, so the hooks here are stand-ins: where they deliver, the test hands them the events
// that Windows reports, as Windows does, on the thread that set them.
struct HeldHook {
    HWINEVENTHOOK handle;
    DWORD process;
    WINEVENTPROC procedure;
};
std::vector<HeldHook> heldHooks;
bool hooksDeliver = true;
UINT_PTR nextHandle = 0x1000;
// The window about to be hidden, and whether it was still shown when its process was hooked:
// only then does the hook report the hide.
HWND aboutToHide = nullptr;
bool shownWhenHooked = false;

HWINEVENTHOOK WINAPI SetHook(DWORD eventMin, DWORD eventMax, HMODULE, WINEVENTPROC procedure,
                             DWORD process, DWORD, DWORD flags)
{
    if (eventMin > EVENT_OBJECT_SHOW || eventMax < EVENT_OBJECT_HIDE ||
        (flags & WINEVENT_INCONTEXT) != 0)
        return nullptr; // not what the watch needs
    shownWhenHooked = IsWindowVisible(aboutToHide) != FALSE;
    auto handle = reinterpret_cast<HWINEVENTHOOK>(nextHandle++);
    heldHooks.push_back({handle, process, procedure});
    return handle;
}

BOOL WINAPI Unhook(HWINEVENTHOOK handle)
{
    auto found = std::find_if(heldHooks.begin(), heldHooks.end(),
                              [&](const HeldHook& hook) { return hook.handle == handle; });
    if (found == heldHooks.end()) return FALSE;
    heldHooks.erase(found);
    return TRUE;
}

// What Windows reports of a show or hide of the window to the hooks on its process.
void Report(DWORD event, HWND window)
{
    if (!hooksDeliver) return;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const std::vector<HeldHook> hooks = heldHooks; // a hook may go while it is called
    for (const HeldHook& hook : hooks)
        if (hook.process == 0 || hook.process == process)
            hook.procedure(hook.handle, event, window, OBJID_WINDOW, CHILDID_SELF, 0,
                           GetTickCount());
}

LRESULT CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kShowWatchMessage) {
        OnShowWatchMessage();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

RECT PlaceOnScreen(int index)
{
    const int left = GetSystemMetrics(SM_CXSCREEN) / 4 + index * 40;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 4 + index * 40;
    return {left, top, left + 300, top + 200};
}

// The watch on this thread, as Glimvane's user-interface thread has it, over hooks that the
// test sees.
class ShowWatchTest : public testing::Test {
  protected:
    void SetUp() override
    {
        RestoreChangedWindows();
        heldHooks.clear();
        hooksDeliver = true;
        SetWinEventCalls({SetHook, Unhook});
        static const ATOM watchClass =
            RegisterWindowClass(L"GlimvaneShowWatchTest", WatchWindowProc);
        ASSERT_NE(watchClass, 0);
        watchWindow_ = TestWindow(CreateWindowExW(0, L"GlimvaneShowWatchTest", L"", 0, 0, 0, 0, 0,
                                                  HWND_MESSAGE, nullptr, nullptr, nullptr));
        ASSERT_NE(watchWindow_.get(), nullptr);
        WatchForShows(watchWindow_);
    }
    void TearDown() override
    {
        RestoreChangedWindows();
        WatchForShows(nullptr);
        EXPECT_TRUE(heldHooks.empty()) << "hooks left when the watch ended";
        SetWinEventCalls({});
    }

    TestWindow watchWindow_;
};

TEST_F(ShowWatchTest, HooksOnlyTheProcessesOfHiddenWindowsAndOnlyWhileTheyAreHidden)
{
    PumpMessages(300);
    EXPECT_TRUE(heldHooks.empty()) << "hooked while nothing is hidden";
    EXPECT_FALSE(PollingForShows());

    TestWindow first = MakeTopLevel(PlaceOnScreen(0));
    TestWindow second = MakeTopLevel(PlaceOnScreen(1));
    aboutToHide = first;
    ToggleVisibility(first);
    ASSERT_EQ(heldHooks.size(), 1u);
    EXPECT_TRUE(shownWhenHooked) << "hooked only after the hide";
    EXPECT_EQ(heldHooks[0].process, GetCurrentProcessId());
    Report(EVENT_OBJECT_HIDE, first);
    // The hook reported the hide itself: nothing needs looking at.
    EXPECT_TRUE(WaitUntil([] { return !PollingForShows(); }, 2000));
    ToggleVisibility(second);
    Report(EVENT_OBJECT_HIDE, second);
    EXPECT_EQ(heldHooks.size(), 1u) << "one hook per process";

    ToggleVisibility(first);
    Report(EVENT_OBJECT_SHOW, first);
    PumpMessages(300);
    EXPECT_EQ(heldHooks.size(), 1u) << "let go while a window of the process is still hidden";
    ToggleVisibility(second);
    Report(EVENT_OBJECT_SHOW, second);
    EXPECT_TRUE(WaitUntil([] { return heldHooks.empty(); }, 2000)) << "still hooked once shown";
    EXPECT_FALSE(PollingForShows());
}

TEST_F(ShowWatchTest, AShowByTheWindowsOwnProgramEndsTheClaimWhetherOrNotTheHookDelivers)
{
    for (bool deliver : {true, false}) {
        SCOPED_TRACE(deliver ? "the hook delivers" : "the hook delivers nothing");
        hooksDeliver = deliver;
        TestWindow window = MakeTopLevel(PlaceOnScreen(0));
        ToggleVisibility(window);
        ASSERT_EQ(heldHooks.size(), 1u);
        Report(EVENT_OBJECT_HIDE, window);
        if (deliver)
            EXPECT_TRUE(WaitUntil([] { return !PollingForShows(); }, 2000));
        else
            EXPECT_TRUE(PollingForShows());

        ShowWindow(window, SW_SHOWNA);
        Report(EVENT_OBJECT_SHOW, window);
        EXPECT_TRUE(WaitUntil([&] { return MarksOn(window) == 0; }, 2000));
        EXPECT_TRUE(WaitUntil([] { return heldHooks.empty() && !PollingForShows(); }, 2000));
        // Hidden again by its own program, the window stays hidden at the end.
        ShowWindow(window, SW_HIDE);
        RestoreChangedWindows();
        EXPECT_FALSE(IsWindowVisible(window));
    }
}

} // namespace
