// No window is lost: what Glimvane hid or faded comes back however it ends — killed, crashed,
// or ending while the window does not answer — and a second instance leaves a running one's
// windows alone.

#include "tests/e2e/probe_targets.h"

#include <string>

namespace {
constexpr wchar_t kTestWindowClass[] = L"GlimvaneTestWindow";
constexpr wchar_t kTestWindowCaption[] = L"Test window";

std::wstring Arguments(RECT outer)
{
    return std::to_wstring(outer.left) + L" " + std::to_wstring(outer.top) + L" " +
           std::to_wstring(outer.right) + L" " + std::to_wstring(outer.bottom);
}

class GiveBackTest : public HotkeyTest {};

TEST_F(GiveBackTest, WindowsOfAKilledRunComeBackAtTheNextStartAndOnlyThose)
{
    TestWindow hidden = MakeTopLevel(TargetPlace());
    Program other(L"target_app.exe", Arguments(OtherPlace()));
    HWND foreign = other.FindWindowOf(kTestWindowClass, kTestWindowCaption);
    ASSERT_NE(foreign, nullptr);
    TestWindow shownAgain = MakeTopLevel(ThirdPlace());
    const LONG foreignStyle = ExStyle(foreign);

    ASSERT_NO_FATAL_FAILURE(HideWithAltX(hidden));
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(foreign));
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(shownAgain));
    PressHotkey('X');
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(shownAgain) != FALSE; }));
    // Later its own program hides it: that is none of Glimvane's business.
    ShowWindow(shownAgain, SW_HIDE);

    Kill(*glimvane);
    PumpMessages(200);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_NE(ExStyle(foreign), foreignStyle);

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(hidden) && MarksOn(hidden) == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return ExStyle(foreign) == foreignStyle; }))
        << std::hex << ExStyle(foreign);
    EXPECT_EQ(MarksOn(foreign), 0);
    PumpMessages(200);
    EXPECT_FALSE(IsWindowVisible(shownAgain));
    EXPECT_EQ(MarksOn(shownAgain), 0);
}

TEST_F(GiveBackTest, ASecondInstanceLeavesTheWindowsOfARunningOneAlone)
{
    TestWindow hidden = MakeTopLevel(TargetPlace());
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(hidden));

    Program second(L"glimvane.exe");
    HWND secondWindow = second.FindWindowOf(kMainClass, kMainCaption);
    ASSERT_NE(secondWindow, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(secondWindow) != FALSE; }));
    PumpMessages(300);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_GT(MarksOn(hidden), 0);

    // Once the first has ended, the next start gives its windows back.
    Kill(*glimvane);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(hidden) && MarksOn(hidden) == 0; }));
}

TEST_F(GiveBackTest, AWindowThatDoesNotAnswerHoldsUpNoStartAndComesBackOnceItDoes)
{
    StalledWindow sleepy(TargetPlace(), false);
    ASSERT_NE(sleepy.get(), nullptr);
    const LONG style = ExStyle(sleepy.get());
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(sleepy.get()));
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(sleepy.get()));
    Kill(*glimvane);

    // The window answers nothing until it is released: had the start waited for it, the main
    // window would not show.
    sleepy.Stall();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(IsWindowVisible(sleepy.get()));

    sleepy.Release();
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(sleepy.get()) != FALSE; }));
    EXPECT_TRUE(WaitUntil([&] { return ExStyle(sleepy.get()) == style; }))
        << std::hex << ExStyle(sleepy.get());
    EXPECT_TRUE(WaitUntil([&] { return MarksOn(sleepy.get()) == 0; }));
}

// Ends that Glimvane carries out itself, each while a window it hid and faded does not answer.
enum class End { ExitItem, SessionEnd, FatalErrorBox };

struct EndCase {
    const char* name;
    End end;
};

void PrintTo(const EndCase& test, std::ostream* out)
{
    *out << test.name;
}

class HungEndTest : public GiveBackTest, public testing::WithParamInterface<EndCase> {};

TEST_P(HungEndTest, DoesNotWaitForTheWindowWhichComesBackOnceItAnswers)
{
    StalledWindow sleepy(TargetPlace(), false);
    ASSERT_NE(sleepy.get(), nullptr);
    const LONG style = ExStyle(sleepy.get());
    std::unique_ptr<Program> ending;
    DWORD exitCode = 0;
    if (GetParam().end == End::FatalErrorBox) {
        ending =
            std::make_unique<Program>(L"fatal_app.exe", L"0 错误 none " + HandleText(sleepy.get()));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(sleepy.get()); }));
        exitCode = 0xFFFFFFFF;
    } else {
        ASSERT_NO_FATAL_FAILURE(HideWithAltX(sleepy.get()));
        ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(sleepy.get()));
    }

    sleepy.Stall();
    switch (GetParam().end) {
    case End::ExitItem:
        PostMessageW(mainWindow, WM_COMMAND, kExitCommand, 0);
        break;
    case End::SessionEnd:
        PostMessageW(mainWindow, WM_ENDSESSION, TRUE, 0);
        break;
    case End::FatalErrorBox: {
        HWND box = FindBox(ending->id(), kErrorCaption);
        ASSERT_NE(box, nullptr);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        break;
    }
    }
    // The window answers nothing until it is released: had the end waited for it, it would
    // not have come.
    Program& program = ending ? *ending : *glimvane;
    EXPECT_EQ(program.WaitForExit(3000), exitCode);
    EXPECT_FALSE(IsWindowVisible(sleepy.get()));

    sleepy.Release();
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(sleepy.get()) != FALSE; }));
    EXPECT_TRUE(Alpha(sleepy.get()) == -1 || Alpha(sleepy.get()) == 255) << Alpha(sleepy.get());
    // What could not be given back without the window's answer, the next start gives back.
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return ExStyle(sleepy.get()) == style; }))
        << std::hex << ExStyle(sleepy.get());
    EXPECT_TRUE(WaitUntil([&] { return MarksOn(sleepy.get()) == 0; }));
}

const EndCase kEndCases[] = {
    {"ExitItem", End::ExitItem},
    {"SessionEnd", End::SessionEnd},
    {"FatalErrorBox", End::FatalErrorBox},
};
INSTANTIATE_TEST_SUITE_P(Ends, HungEndTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
