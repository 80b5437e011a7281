// The four hotkeys as a user meets them: pressed on the keyboard, acting on another program's
// windows (the probe's own), whether Glimvane's window shows or not.

#include "tests/e2e/probe_targets.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum class Spot { TitleBar, MenuBar, ChildControl };

struct ResizeCase {
    const char* name;
    Spot spot;
    bool glimvaneHidden;
};

class ResizeHotkeyTest : public HotkeyTest, public testing::WithParamInterface<ResizeCase> {};

// The target is the top-level window for the title bar and menu bar spots and the bordered EDIT
// child for ChildControl. Either way, the typed size must land on the target's client area, and
// the target's corner in its parent must stay put.
TEST_P(ResizeHotkeyTest, GivesWhatIsUnderTheCursorTheTypedClientSizeInPlace)
{
    const ResizeCase& test = GetParam();
    // The last argument is true only for the MenuBar spot, and the HTMENU hit-test below depends
    // on it.
    TestWindow window =
        MakeTopLevel(TargetPlace(), WS_OVERLAPPEDWINDOW, 0, nullptr, test.spot == Spot::MenuBar);
    HWND target = window;
    POINT point = {};
    switch (test.spot) {
    case Spot::TitleBar:
        point = TitleBarPoint(window);
        // Checking the hit-test before the press means a badly chosen point fails here, not later
        // as a puzzling wrong size.
        ASSERT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)), HTCAPTION);
        break;
    case Spot::MenuBar:
        // The menu bar lies right above the client area.
        point = ClientOrigin(window);
        // The point is 100 pixels in from the client origin and 4 above it, so it lands on the
        // menu bar rather than on the client area or the title bar.
        point.x += 100;
        point.y -= 4;
        ASSERT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)), HTMENU);
        break;
    case Spot::ChildControl:
        // A border makes the control's client area smaller than the control.
        target = MakeChild(window, L"EDIT", {30, 20, 230, 60}, WS_BORDER);
        // The edit control is 200 x 40 outside, and WS_BORDER makes its client area smaller still.
        // Reaching a 640 x 480 client therefore needs an outer size larger than 640 x 480.
        point = CentreOf(target);
        break;
    }
    // The press acts on whatever the cursor is over, so the point must resolve to exactly the
    // window whose size is checked below.
    ASSERT_EQ(WindowFromPoint(point), target);
    const POINT corner = PositionInParent(target);
    const RECT windowBefore = WindowRect(window);

    TypeSize(L"640", L"480");
    if (test.glimvaneHidden) {
        ASSERT_NO_FATAL_FAILURE(HideWithEscape(mainWindow));
    }
    PointAt(point);
    PressHotkey('Z');

    EXPECT_TRUE(WaitUntil([&] { return HasClientSize(target, 640, 480); }))
        << ClientRect(target).right << " x " << ClientRect(target).bottom;
    EXPECT_EQ(PositionInParent(target).x, corner.x);
    EXPECT_EQ(PositionInParent(target).y, corner.y);
    const RECT windowAfter = WindowRect(window);
    // Only a child is resized inside an unchanged top-level window; in the title-bar and menu-bar
    // cases the window itself is the target and its rect is meant to change.
    if (target != window) {
        EXPECT_TRUE(EqualRect(&windowBefore, &windowAfter));
    }
}

const ResizeCase kResizeCases[] = {
    {"TitleBar", Spot::TitleBar, false},
    {"TitleBarWhileGlimvaneIsHidden", Spot::TitleBar, true},
    {"MenuBar", Spot::MenuBar, false},
    {"ChildControl", Spot::ChildControl, false},
};
INSTANTIATE_TEST_SUITE_P(Spots, ResizeHotkeyTest, testing::ValuesIn(kResizeCases),
                         [](const testing::TestParamInfo<ResizeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(HotkeyTest, ResizeRestoresAMaximisedWindowAndKeepsTheCornerItHad)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    ShowWindow(window, SW_MAXIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsZoomed(window) != FALSE; }));
    const RECT maximised = WindowRect(window);
    // The maximised corner must differ from the restored one; otherwise keeping the maximised
    // corner and falling back to the restored place would both pass the checks at the end.
    ASSERT_NE(maximised.left, TargetPlace().left);
    PointAt(TitleBarPoint(window));
    ASSERT_EQ(WindowFromPoint(TitleBarPoint(window)), window.get());

    TypeSize(L"320", L"200");
    PressHotkey('Z');

    EXPECT_TRUE(WaitUntil([&] { return HasClientSize(window, 320, 200); }))
        << ClientRect(window).right << " x " << ClientRect(window).bottom;
    // The size alone is not enough: the window must also have left the maximised state.
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(WindowRect(window).left, maximised.left);
    EXPECT_EQ(WindowRect(window).top, maximised.top);
}

TEST_F(HotkeyTest, ResizeWithoutASizeAsksForOneOnItsOwnThreadWhileTheWindowStaysUsable)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    const RECT clientBefore = ClientRect(window);
    PointAt(TitleBarPoint(window));

    // With no width typed, the press cannot resize anything and must ask for a size with a message
    // box instead.
    TypeSize(L"", L"480");
    PressHotkey('Z');
    HWND box = FindBox(glimvane->id(), kInfoCaption);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), kMissingSizeText);
    ASSERT_TRUE(TakesTheKeyboard(box));
    // Only the press's thread waits on the box.
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    EXPECT_TRUE(AnswersTextRequests(WidthBox(), L"640"));
    EXPECT_TRUE(AnswersTextRequests(HeightBox(), L""));

    // A second press while the first box is still open must raise a second box. The second box is
    // identified as the info box that is not the first one.
    PressHotkey('Z');
    HWND secondBox = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND open : InfoBoxes())
            if (open != box) secondBox = open;
        return secondBox != nullptr;
    }));
    EXPECT_EQ(MessageBoxText(secondBox), kMissingSizeText);
    ASSERT_TRUE(TakesTheKeyboard(secondBox));
    // Neither press carries a width, so the target window keeps its size.
    EXPECT_TRUE(HasClientSize(window, clientBefore));

    ASSERT_NO_FATAL_FAILURE(HideWithEscape(mainWindow));
    // Escape goes to the main window. It must hide the main window and leave both boxes open, so
    // the count is still two.
    EXPECT_EQ(InfoBoxes().size(), 2u) << "Escape closed a box instead";
    for (HWND open : InfoBoxes())
        PostMessageW(open, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return InfoBoxes().empty(); }));
    EXPECT_TRUE(StillRunning());
}

TEST_F(HotkeyTest, ShowHideLocksTheWindowUnderTheCursorAndTogglesItWhereverTheCursorIs)
{
    TestWindow first = MakeTopLevel(TargetPlace());
    TestWindow second = MakeTopLevel(OtherPlace());
    PointAt(TitleBarPoint(first));
    PressHotkey('X');
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(first); }));
    // The first press locks the window it hid by writing its handle into the target box.
    EXPECT_EQ(WindowText(TargetBox()), HandleText(first));

    PointAt(TitleBarPoint(second));
    PressHotkey('X');
    // The cursor is now over the second window, yet the first window comes back, and the next
    // press hides it again: the locked handle wins over the cursor.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(first); }));
    PressHotkey('X');
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(first); }));
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_EQ(WindowText(TargetBox()), HandleText(first));

    // The box is what locks: another handle there is the next target.
    SetText(TargetBox(), HandleText(second));
    PointAt(TitleBarPoint(first));
    PressHotkey('X');
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(second); }));
    EXPECT_FALSE(IsWindowVisible(first));
}

TEST_F(HotkeyTest, TwoQuickShowHidePressesLockOneWindowAndToggleItTwice)
{
    // Once the upper window is hidden, the cursor is over the lower one.
    TestWindow lower = MakeTopLevel({20, 20, 460, 360});
    // The two windows overlap, so once the upper window is hidden its title-bar point lies over
    // the lower window.
    TestWindow upper = MakeTopLevel(TargetPlace());
    const POINT point = TitleBarPoint(upper);
    ASSERT_EQ(WindowFromPoint(point), upper.get());
    VisibilityLog upperLog(upper);
    VisibilityLog lowerLog(lower);
    PointAt(point);

    // If the second press re-read the cursor, it would hide the lower window. The lock instead
    // makes both presses act on the upper window: one hide and one show.
    PressWithAltHeld({'X', 'X'}, 10);

    ASSERT_TRUE(WaitUntil([&] { return upperLog.shows == 1; }))
        << upperLog.hides << " hides, " << lowerLog.hides << " of the lower window";
    EXPECT_EQ(upperLog.hides, 1);
    EXPECT_TRUE(IsWindowVisible(upper));
    EXPECT_EQ(WindowText(TargetBox()), HandleText(upper));
    EXPECT_EQ(lowerLog.hides, 0);
    EXPECT_TRUE(IsWindowVisible(lower));
}

TEST_F(HotkeyTest, OpacityStepsBy25DownToNoneAndBackUpOnTheLockedWindow)
{
    TestWindow window = MakeTopLevel(TargetPlace(), WS_OVERLAPPEDWINDOW, WS_EX_ACCEPTFILES);
    TestWindow other = MakeTopLevel(OtherPlace());
    const LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    PointAt(TitleBarPoint(window));
    PressHotkey(VK_DOWN);
    // The first step takes the level from 255 down to 230, and the window gains WS_EX_LAYERED
    // without losing WS_EX_ACCEPTFILES.
    ASSERT_TRUE(WaitUntil([&] { return Alpha(window) == 230; })) << Alpha(window);
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE), exStyle | WS_EX_LAYERED);
    EXPECT_EQ(WindowText(TargetBox()), HandleText(window));

    // Locked: the cursor elsewhere changes nothing.
    PointAt(TitleBarPoint(other));
    // From 230, steps of 25 reach 5, and the next step stops at 0 instead of going negative.
    for (int expected : {205, 180, 155, 130, 105, 80, 55, 30, 5, 0}) {
        PressHotkey(VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return Alpha(window) == expected; }))
            << Alpha(window) << " instead of " << expected;
    }
    // Past either end the level stays put, as the next press shows.
    PressHotkey(VK_DOWN);
    // On the way up, 250 plus 25 is capped at 255. The extra Up press then leaves the level at
    // 255, so the next Down press gives 230.
    for (int expected : {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255}) {
        PressHotkey(VK_UP);
        ASSERT_TRUE(WaitUntil([&] { return Alpha(window) == expected; }))
            << Alpha(window) << " instead of " << expected;
    }
    PressHotkey(VK_UP);
    PressHotkey(VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return Alpha(window) == 230; })) << Alpha(window);
    // The other window sat under the cursor for most of the presses, and it must never have been
    // faded.
    EXPECT_EQ(Alpha(other), -1);
}

TEST_F(HotkeyTest, AHeldBurstOfOpacityPressesLosesNoStep)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    PointAt(TitleBarPoint(window));
    PressHotkey(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return Alpha(window) == 230; }));

    // Runs of eight keep the level clear of 0 and 255, so it ends the same in whatever order
    // the presses' threads run: 230, 30, 230, 30, 230, 30.
    std::vector<WORD> burst;
    // Five runs of eight make forty presses. Each run moves the level by 200 between 230 and 30,
    // so no run ever reaches a cap.
    for (WORD key : std::initializer_list<WORD>{VK_DOWN, VK_UP, VK_DOWN, VK_UP, VK_DOWN})
        burst.insert(burst.end(), 8, key);
    PressWithAltHeld(burst, 12);
    ASSERT_TRUE(WaitUntil([&] { return Alpha(window) == 30; }, 5000)) << Alpha(window);

    // The window shows the alpha of whichever thread came last; one more press shows the level.
    PressHotkey(VK_DOWN);
    // The extra step lands on 5 only if the level itself is 30, not merely the alpha last written
    // to the window.
    EXPECT_TRUE(WaitUntil([&] { return Alpha(window) == 5; })) << Alpha(window);
}

TEST_F(HotkeyTest, AWindowThatDoesNotAnswerHoldsUpOnlyThePressAimedAtIt)
{
    StalledWindow stalled(TargetPlace());
    ASSERT_NE(stalled.get(), nullptr);
    TestWindow other = MakeTopLevel(OtherPlace());
    TypeSize(L"640", L"480");
    PointAt(TitleBarPoint(stalled.get()));
    PressHotkey('X');
    // Written just before the press's thread asks the window to hide.
    ASSERT_TRUE(WaitUntil([&] { return WindowText(TargetBox()) == HandleText(stalled.get()); }));

    EXPECT_TRUE(AnswersTextRequests(WidthBox(), L"640"));
    PointAt(TitleBarPoint(other));
    // The resize on the other window must go through while the hide is still waiting on the
    // stalled window.
    PressHotkey('Z');
    EXPECT_TRUE(WaitUntil([&] { return HasClientSize(other, 640, 480); }));
    EXPECT_TRUE(IsWindowVisible(stalled.get()));

    stalled.Release();
    // The hide that was waiting takes effect as soon as the window answers again.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(stalled.get()); }));
}

TEST_F(HotkeyTest, HotkeyMessagesWithForeignIdentifiersAreIgnored)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    const RECT clientBefore = ClientRect(window);
    TypeSize(L"640", L"480");
    PointAt(TitleBarPoint(window));
    for (WPARAM id : {WPARAM{0}, WPARAM{5}, WPARAM{99}, static_cast<WPARAM>(-1)})
        PostMessageW(mainWindow, WM_HOTKEY, id, MAKELPARAM(MOD_ALT, 'X'));

    // A real press queues behind them: once it has acted, they have been handled. Had any of
    // them run a command, the window would be resized, faded or shown again.
    PressHotkey('X');
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    EXPECT_EQ(WindowText(TargetBox()), HandleText(window));
    EXPECT_TRUE(HasClientSize(window, clientBefore));
    EXPECT_EQ(Alpha(window), -1);
    EXPECT_TRUE(BoxesOf(glimvane->id(), kErrorCaption).empty());
    EXPECT_TRUE(StillRunning());
}

TEST_F(HotkeyTest, TheOrderlyEndGivesHiddenAndFadedWindowsBack)
{
    TestWindow hidden = MakeTopLevel(TargetPlace());
    TestWindow tool = MakeTopLevel(OtherPlace(), WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW);
    TestWindow layered = MakeTopLevel(ThirdPlace(), WS_OVERLAPPEDWINDOW, WS_EX_LAYERED);
    SetLayeredWindowAttributes(layered, 0, 200, LWA_ALPHA);
    const LONG hiddenStyle = GetWindowLongW(hidden, GWL_EXSTYLE);
    const LONG toolStyle = GetWindowLongW(tool, GWL_EXSTYLE);
    const LONG layeredStyle = GetWindowLongW(layered, GWL_EXSTYLE);

    PointAt(TitleBarPoint(hidden));
    PressHotkey('X');
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(hidden); }));
    PressHotkey(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return Alpha(hidden) == 230; }));
    struct Faded {
        HWND window;
        int alpha;
    };
    // The expected alphas 205 and 180 continue on from 230 one step at a time, so the level
    // carries over from one target to the next rather than starting again at 255.
    for (Faded faded : {Faded{tool, 205}, Faded{layered, 180}}) {
        // Clearing the target box drops the lock, so the press picks the window under the cursor.
        SetText(TargetBox(), L"");
        PointAt(TitleBarPoint(faded.window));
        PressHotkey(VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return Alpha(faded.window) == faded.alpha; }));
    }

    PostMessageW(mainWindow, WM_COMMAND, kExitCommand, 0);
    // An orderly exit must return 0 and restore every window before it ends. That includes the
    // window that was layered before Glimvane touched it, which keeps its own layered style and
    // its alpha of 200.
    EXPECT_EQ(glimvane->WaitForExit(), 0u);
    EXPECT_TRUE(IsWindowVisible(hidden));
    EXPECT_EQ(GetWindowLongW(hidden, GWL_EXSTYLE), hiddenStyle);
    EXPECT_EQ(GetWindowLongW(tool, GWL_EXSTYLE), toolStyle);
    EXPECT_EQ(GetWindowLongW(layered, GWL_EXSTYLE), layeredStyle);
    EXPECT_EQ(Alpha(layered), 200);
}

TEST_F(HotkeyTest, ASecondInstanceGetsNoHotkeysButItsWindowWorks)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    TypeSize(L"640", L"480");
    Program second(L"glimvane.exe");
    ASSERT_TRUE(second.started());
    HWND secondWindow = second.FindWindowOf(kMainClass, kMainCaption);
    ASSERT_NE(secondWindow, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(secondWindow) != FALSE; }));
    // Whichever instance handles Alt+Z shows in the size the window gets.
    SetText(ChildAt(secondWindow, 56, 24), L"500");
    SetText(ChildAt(secondWindow, 112, 24), L"300");

    PointAt(TitleBarPoint(window));
    PressHotkey('Z');
    EXPECT_TRUE(WaitUntil([&] { return HasClientSize(window, 640, 480); }));
    PressHotkey('X');
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    EXPECT_EQ(WindowText(TargetBox()), HandleText(window));
    // The lock is written only in the first instance's target box; the second instance's child at
    // this point stays empty.
    EXPECT_EQ(WindowText(ChildAt(secondWindow, 56, 56)), L"");

    ASSERT_NO_FATAL_FAILURE(HideWithEscape(secondWindow));
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_TRUE(BoxesOf(second.id(), kErrorCaption).empty());
    // A zero-timeout wait that returns WAIT_TIMEOUT means the second instance is still running
    // after hiding its window.
    EXPECT_EQ(WaitForSingleObject(second.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// Another program holds Alt+Z before Glimvane starts.
class AltZTakenTest : public HotkeyTest {
  protected:
    void SetUp() override
    {
        // Alt+Z must already be taken when HotkeyTest::SetUp starts Glimvane; reversing these two
        // lines would let Glimvane register the key first.
        ASSERT_TRUE(holder.Take(MOD_ALT, 'Z'));
        HotkeyTest::SetUp();
    }

    // Counts the Alt+Z presses that reach the other program.
    HotkeyHolder holder;
};

TEST_F(AltZTakenTest, AltZStaysWithTheOtherProgramAndTheOtherHotkeysStillWork)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    const RECT clientBefore = ClientRect(window);
    TypeSize(L"640", L"480");
    PointAt(TitleBarPoint(window));

    PressHotkey('Z');
    // This wait makes sure the keyboard press itself arrived, so the unchanged size checked later
    // cannot come from a press that was lost.
    ASSERT_TRUE(WaitUntil([&] { return holder.presses == 1; }));
    PressHotkey(VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return Alpha(window) == 230; }));
    PressHotkey('X');
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    // Had Glimvane handled Alt+Z too, the window would have its new size well before now.
    EXPECT_TRUE(HasClientSize(window, clientBefore));
    EXPECT_EQ(holder.presses, 1);
}

} // namespace
