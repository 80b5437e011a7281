#include "winops/primitives.h"

#include "tests/common/test_windows.h"
#include "winops/give_back.h"
#include "winops/window_marks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr RECT kOuter = {200, 100, 600, 400};

LONG_PTR ExStyle(HWND window)
{
    return GetWindowLongPtrW(window, GWL_EXSTYLE);
}

struct Layering {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
};

Layering LayeringOf(HWND window)
{
    Layering layering;
    GetLayeredWindowAttributes(window, &layering.key, &layering.alpha, &layering.flags);
    return layering;
}

// What Glimvane remembers is program-wide, so every test starts with nothing changed.
class PrimitivesTest : public testing::Test {
  protected:
    void SetUp() override { RestoreChangedWindows(); }
    void TearDown() override { RestoreChangedWindows(); }
};

TEST_F(PrimitivesTest, ToggleHidesAndShowsAgain)
{
    TestWindow window = MakeTopLevel(kOuter);

    EXPECT_FALSE(ToggleVisibility(window));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(RememberedWindow(), window.get());

    EXPECT_TRUE(ToggleVisibility(window));
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(PrimitivesTest, ToggleWithoutTargetActsOnRememberedWindow)
{
    TestWindow remembered = MakeTopLevel(kOuter);
    TestWindow other = MakeTopLevel({650, 100, 900, 300});
    ToggleVisibility(remembered);
    ASSERT_TRUE(BringToForeground(other));

    EXPECT_TRUE(ToggleVisibility(nullptr));
    EXPECT_TRUE(IsWindowVisible(remembered));
    EXPECT_FALSE(ToggleVisibility(nullptr));
    EXPECT_FALSE(IsWindowVisible(remembered));
    EXPECT_TRUE(IsWindowVisible(other));
}

// How the fresh process below ended; a death test shows only the exit code.
enum FallbackOutcome { kAsExpected, kNoForeground, kForegroundNotHidden, kNotShownAgain };

// The fallback only exists while nothing is remembered, which is once per process; a death test
// runs its statement in a fresh process, whatever ran in this one before.
TEST_F(PrimitivesTest, FirstToggleWithoutTargetTakesForegroundWindow)
{
    EXPECT_EXIT(
        {
            TestWindow first = MakeTopLevel(kOuter);
            TestWindow second = MakeTopLevel({650, 100, 900, 300});
            if (!BringToForeground(first)) std::exit(kNoForeground);
            if (ToggleVisibility(nullptr) || IsWindowVisible(first) ||
                RememberedWindow() != first.get())
                std::exit(kForegroundNotHidden);
            BringToForeground(second);
            if (!ToggleVisibility(nullptr) || !IsWindowVisible(first) || !IsWindowVisible(second))
                std::exit(kNotShownAgain);
            std::exit(kAsExpected);
        },
        testing::ExitedWithCode(kAsExpected), "");
}

TEST_F(PrimitivesTest, HiddenWindowComesBackRestored)
{
    for (int state : {SW_SHOWMINNOACTIVE, SW_MAXIMIZE}) {
        TestWindow window = MakeTopLevel(kOuter);
        ShowWindow(window, state);
        ASSERT_TRUE(IsIconic(window) || IsZoomed(window)) << state;

        ToggleVisibility(window);
        EXPECT_TRUE(ToggleVisibility(window)) << state;

        EXPECT_TRUE(IsWindowVisible(window)) << state;
        EXPECT_FALSE(IsIconic(window)) << state;
        EXPECT_FALSE(IsZoomed(window)) << state;
        const RECT outer = WindowRect(window);
        EXPECT_TRUE(EqualRect(&outer, &kOuter)) << state;
    }
}

TEST_F(PrimitivesTest, TransparencyKeepsOtherExtendedStyles)
{
    TestWindow window =
        MakeTopLevel(kOuter, WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW | WS_EX_ACCEPTFILES);
    const LONG_PTR before = ExStyle(window);

    for (BYTE alpha : {BYTE{0}, BYTE{180}}) {
        EXPECT_TRUE(SetTransparency(window, alpha));
        EXPECT_EQ(ExStyle(window), before | WS_EX_LAYERED);
        EXPECT_EQ(LayeringOf(window).alpha, alpha);
        EXPECT_EQ(LayeringOf(window).flags, DWORD{LWA_ALPHA});
    }
}

TEST_F(PrimitivesTest, TransparencyWithColourKey)
{
    struct Case {
        std::optional<BYTE> alpha;
        DWORD flags;
    };
    const COLORREF key = RGB(10, 20, 30);
    for (const Case& c :
         std::vector<Case>{{std::nullopt, LWA_COLORKEY}, {BYTE{90}, LWA_COLORKEY | LWA_ALPHA}}) {
        TestWindow window = MakeTopLevel(kOuter);
        EXPECT_TRUE(SetTransparency(window, c.alpha, key)) << c.flags;
        const Layering layering = LayeringOf(window);
        EXPECT_EQ(layering.flags, c.flags);
        EXPECT_EQ(layering.key, key) << c.flags;
        if (c.alpha) {
            EXPECT_EQ(layering.alpha, *c.alpha);
        }
    }
}

TEST_F(PrimitivesTest, FadingKeepsTheWindowsOwnColourKey)
{
    const COLORREF magenta = RGB(255, 0, 255);
    TestWindow window = MakeTopLevel(kOuter, WS_OVERLAPPEDWINDOW, WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, magenta, 0, LWA_COLORKEY);

    for (BYTE alpha : {BYTE{230}, BYTE{205}}) {
        EXPECT_TRUE(SetTransparency(window, alpha));
        const Layering layering = LayeringOf(window);
        EXPECT_EQ(layering.flags, DWORD{LWA_COLORKEY | LWA_ALPHA});
        EXPECT_EQ(layering.key, magenta);
        EXPECT_EQ(layering.alpha, alpha);
    }
    RestoreChangedWindows();
    EXPECT_EQ(LayeringOf(window).flags, DWORD{LWA_COLORKEY});
    EXPECT_EQ(LayeringOf(window).key, magenta);
}

TEST_F(PrimitivesTest, ClickThroughAddsTransparentStyle)
{
    for (bool clickThrough : {false, true}) {
        TestWindow window = MakeTopLevel(kOuter);
        SetTransparency(window, BYTE{128}, std::nullopt, clickThrough);
        EXPECT_TRUE(ExStyle(window) & WS_EX_LAYERED);
        EXPECT_EQ((ExStyle(window) & WS_EX_TRANSPARENT) != 0, clickThrough);
    }
}

TEST_F(PrimitivesTest, RestoreGivesBackWhatChanged)
{
    TestWindow hidden = MakeTopLevel(kOuter);
    TestWindow faded = MakeTopLevel(kOuter, WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW);
    TestWindow layered = MakeTopLevel(kOuter, WS_OVERLAPPEDWINDOW, WS_EX_LAYERED);
    TestWindow gone = MakeTopLevel(kOuter);
    SetLayeredWindowAttributes(layered, 0, 77, LWA_ALPHA);
    const LONG_PTR fadedStyle = ExStyle(faded);
    const LONG_PTR layeredStyle = ExStyle(layered);

    ToggleVisibility(hidden);
    SetTransparency(faded, BYTE{100}, std::nullopt, true);
    SetTransparency(layered, BYTE{200});
    SetTransparency(layered, BYTE{30});
    SetTransparency(gone, BYTE{50});
    gone = TestWindow();

    RestoreChangedWindows();

    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_EQ(ExStyle(faded), fadedStyle);
    EXPECT_EQ(ExStyle(layered), layeredStyle);
    EXPECT_EQ(LayeringOf(layered).alpha, 77);
    for (HWND window : {hidden.get(), faded.get(), layered.get()})
        EXPECT_EQ(MarksOn(window), 0) << "left on " << window;
}

// No longer layered, a window draws on another surface, which holds nothing of it until it paints
// again: the give-back asks it to, child windows included, and waits for none of the painting.
TEST_F(PrimitivesTest, AWindowThatLosesItsLayeredStyleIsAskedToRepaint)
{
    const int left = GetSystemMetrics(SM_CXSCREEN) / 4, top = GetSystemMetrics(SM_CYSCREEN) / 4;
    TestWindow window = MakeTopLevel({left, top, left + 300, top + 200});
    HWND child = MakeChild(window, L"BUTTON", {10, 10, 110, 40});
    SetTransparency(window, BYTE{100});
    for (HWND painted : {window.get(), child})
        UpdateWindow(painted);
    RECT update;
    ASSERT_FALSE(GetUpdateRect(window, &update, FALSE)) << "still to paint before the give-back";

    RestoreChangedWindows();

    ASSERT_EQ(ExStyle(window) & WS_EX_LAYERED, 0);
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "not asked to repaint";
    EXPECT_TRUE(GetUpdateRect(child, &update, FALSE)) << "its child not asked to repaint";
}

// The marks say what to give back; they go as soon as there is nothing left to give back.
TEST_F(PrimitivesTest, MarksLastAsLongAsTheChange)
{
    TestWindow window = MakeTopLevel(kOuter);
    ToggleVisibility(window);
    EXPECT_GT(MarksOn(window), 0);
    ToggleVisibility(window);
    EXPECT_EQ(MarksOn(window), 0);

    // Hidden again by its own program, it is none of Glimvane's business.
    ShowWindow(window, SW_HIDE);
    RestoreChangedWindows();
    EXPECT_FALSE(IsWindowVisible(window));

    SetTransparency(window, BYTE{100});
    EXPECT_GT(MarksOn(window), 0);
    RestoreChangedWindows();
    EXPECT_EQ(MarksOn(window), 0);
}

// The start gives back a killed run's windows on a thread of its own, after its window shows; a
// press in between must not mark such a window before its old marks are read and given back,
// or the give-back would take this run's new marks away with the old and leave it changed for
// good.
TEST_F(PrimitivesTest, APressAtTheStartWaitsForTheKilledRunsWindowsAndIsGivenBackAtTheEnd)
{
    struct Case {
        const char* press;
        void (*act)(HWND);
        bool (*acted)(HWND);
    };
    const Case cases[] = {
        {"Alt+Up", [](HWND window) { SetTransparency(window, BYTE{150}); },
         [](HWND window) { return LayeringOf(window).alpha == 150; }},
        {"Alt+X", [](HWND window) { ToggleVisibility(window); },
         [](HWND window) { return !IsWindowVisible(window); }},
    };
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (const Case& c : cases) {
        // Layered with attributes of its own, so that all of it is given back at once.
        TestWindow window = MakeTopLevel({width / 4, height / 4, width / 2, height / 2},
                                         WS_OVERLAPPEDWINDOW, WS_EX_LAYERED);
        SetLayeredWindowAttributes(window, 0, 230, LWA_ALPHA);
        const LONG_PTR ownStyle = ExStyle(window);
        // Faded to 80 by a run that was killed: its marks name a process that does not exist.
        ASSERT_TRUE(SetTransparency(window, BYTE{80}));
        for (const wchar_t* name : {window_mark::kProcess, window_mark::kStartLow})
            SetPropW(window, name, reinterpret_cast<HANDLE>(UINT_PTR{0xFFFFFFF0}));

        HoldMarksForEndedInstances();
        std::atomic<bool> done{false};
        std::thread press([&] {
            c.act(window);
            done = true;
        });
        PumpMessages(200);
        EXPECT_FALSE(c.acted(window))
            << c.press << " acted before the killed run's marks were read";
        GiveBackWindowsOfEndedInstances();
        // A hide from the press's thread waits for this thread, which owns the window.
        EXPECT_TRUE(WaitUntil([&] { return done.load(); })) << c.press;
        press.join();

        EXPECT_TRUE(c.acted(window)) << c.press;
        EXPECT_EQ(ReadMarks(window).owner.process, GetCurrentProcessId()) << c.press;
        RestoreChangedWindows();
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(window) != FALSE; })) << c.press;
        EXPECT_EQ(ExStyle(window), ownStyle) << c.press;
        EXPECT_EQ(LayeringOf(window).alpha, 230) << c.press;
        EXPECT_EQ(MarksOn(window), 0) << c.press;
    }
}

} // namespace
