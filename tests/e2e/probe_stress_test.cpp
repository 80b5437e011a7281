// Glimvane under a long run of presses, targets that vanish, and boxes full of garbage: it
// must neither crash nor say anything it would not say anyway, and must lose no step.

#include "tests/e2e/probe_targets.h"

namespace {
bool StillAnswers(HWND window)
{
    DWORD_PTR length = 0;
    return SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length) !=
           0;
}

bool Running(const Program& program)
{
    return WaitForSingleObject(program.handle(), 0) == WAIT_TIMEOUT;
}

// Nothing but what the user asked for: no error box, no box asking for a size.
void ExpectNoBoxes(const Program& program)
{
    EXPECT_TRUE(BoxesOf(program.id(), L"错误").empty());
    EXPECT_TRUE(BoxesOf(program.id(), L"信息：").empty());
}
} // namespace

TEST_F(GlimvaneTest, AllFourHotkeysInALongRunWhileTheWindowComesAndGoes)
{
    // A large window lies behind the target, so Alt+Z always finds one of the two even while
    // Alt+X keeps the target hidden; both keep the pointer inside their new 300 x 200 size.
    TestWindow backdrop = MakeTopLevel({80, 60, 780, 560});
    TestWindow target = MakeTopLevel({100, 80, 600, 480});
    SetText(WidthBox(), L"300");
    SetText(HeightBox(), L"200");
    SetCursorPos(200, 180);

    // Lock the target and bring the level to the middle, where no step can be clamped.
    for (int i = 0; i < 5; ++i) {
        PressHotkey(VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return Alpha(target) == 255 - 25 * (i + 1); }))
            << Alpha(target);
    }
    int level = 130;
    const WORD cycle[] = {VK_UP, 'Z', VK_DOWN, 'X', VK_UP, VK_UP, 'Z', VK_DOWN, 'X', VK_DOWN};
    for (int round = 0; round < 8; ++round) {
        PressWithAltHeld(std::vector<WORD>(std::begin(cycle), std::end(cycle)), 12);
        // The main window hides and comes back between rounds, as from the tray.
        PostMessageW(mainWindow, round % 2 ? 0x8064 : WM_CLOSE, 100, WM_LBUTTONUP);
        PumpMessages(50);
    }
    PumpMessages(500);
    ASSERT_TRUE(Running(*glimvane));
    EXPECT_TRUE(StillAnswers(mainWindow));
    ExpectNoBoxes(*glimvane);
    // Each round is net zero; one slow press after the burst shows no step went missing.
    PressHotkey(VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return Alpha(target) == level - 25; })) << Alpha(target);
    EXPECT_TRUE(IsWindowVisible(target)); // an even number of Alt+X
    EXPECT_EQ(WindowText(TargetBox()), HandleText(target));
}

TEST_F(GlimvaneTest, TargetsThatVanishAreToleratedQuietly)
{
    // The locked window goes away; Alt+X, Alt+Up and Alt+Down keep acting on its dead handle.
    {
        TestWindow doomed = MakeTopLevel({100, 80, 500, 380});
        SetCursorPos(200, 200);
        PressHotkey(VK_DOWN);
        ASSERT_TRUE(WaitUntil([&] { return Alpha(doomed) == 230; }));
    }
    for (WORD key : {WORD{'X'}, WORD{VK_UP}, WORD{VK_DOWN}, WORD{'X'}})
        PressHotkey(key);

    // A window destroyed right after the press that means it.
    SetText(WidthBox(), L"320");
    SetText(HeightBox(), L"240");
    for (int i = 0; i < 5; ++i) {
        TestWindow fleeting = MakeTopLevel(OtherPlace());
        SetCursorPos(CentreOf(fleeting).x, CentreOf(fleeting).y);
        LetTheKeyboardStateSettle();
        SendKey(VK_MENU, false);
        SendKey('Z', false);
        SendKey('Z', true);
        SendKey(VK_MENU, true);
        // `fleeting` is destroyed here, while the command may be on its way to it.
    }
    PumpMessages(500);
    ASSERT_TRUE(Running(*glimvane));
    EXPECT_TRUE(StillAnswers(mainWindow));
    ExpectNoBoxes(*glimvane);
}

// Each text reads as the number it starts with, or as 0 (the window then goes as small as it
// can), whatever follows; both the hotkey and the button say nothing.
TEST_F(GlimvaneTest, GarbageInTheSizeBoxesIsReadAsNumbersWithoutAWord)
{
    struct Garbage {
        std::wstring text;
        int reads; // 0: the smallest size the window takes
    };
    const Garbage texts[] = {
        {std::wstring(10000, L'9'), 0}, // beyond any double: infinity, which reads as no size
        {std::wstring(10000, L'x') + L"5", 0},
        {L"250" + std::wstring(10000, L'x'), 250},
        {{0xD800, L'7', 0xDC00, 0xDBFF}, 0},
        {{L'\x01', L'\x1B', L'\x7F', L'\x85', L'4', L'0'}, 0},
        {L"1e999999999999", 0},
        {L"-.e-", 0},
        {std::wstring(10000, L'\x3000') + L"３２０", 320},
    };
    const RECT place = {100, 80, 600, 480};
    TestWindow target = MakeTopLevel(place);
    // The smallest size the window takes, as its own program would find it.
    MoveWindow(target, place.left, place.top, 0, 0, TRUE);
    const RECT smallest = ClientRect(target);
    // On the title bar near the corner that stays, so the pointer is on the window at any size.
    const POINT onTitle = {ClientOrigin(target).x + 40,
                           ClientOrigin(target).y - GetSystemMetrics(SM_CYCAPTION) / 2};
    for (const Garbage& garbage : texts) {
        SCOPED_TRACE(testing::Message() << "reads as " << garbage.reads);
        MoveWindow(target, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, TRUE);
        SetText(WidthBox(), garbage.text);
        SetText(HeightBox(), garbage.text);
        ASSERT_EQ(WindowText(WidthBox()).size(), garbage.text.size());
        const RECT wanted = garbage.reads > 0 ? RECT{0, 0, garbage.reads, garbage.reads} : smallest;
        SetCursorPos(onTitle.x, onTitle.y);
        PressHotkey('Z');
        EXPECT_TRUE(WaitUntil([&] { return HasClientSize(target, wanted); }))
            << ClientRect(target).right << " x " << ClientRect(target).bottom;
        PostMessageW(ResizeButton(), BM_CLICK, 0, 0);
        PumpMessages(150);
        EXPECT_TRUE(HasClientSize(target, wanted))
            << ClientRect(target).right << " x " << ClientRect(target).bottom;
        ASSERT_TRUE(Running(*glimvane));
    }
    EXPECT_TRUE(StillAnswers(mainWindow));
    ExpectNoBoxes(*glimvane);
}
