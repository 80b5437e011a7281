// The main window as another program sees it, and the ways Glimvane ends.

#include "tests/e2e/probe.h"

#include <filesystem>

namespace {
// Returns the window that has keyboard focus on the GUI thread owning `window`; cbSize must be set
// before GetGUIThreadInfo, and if the call fails the zeroed struct makes the result null.
HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}
} // namespace

TEST_F(GlimvaneTest, OpensCentredWithItsFixedSizeAndNoTaskbarButton)
{
    // Every pixel number below is a 96 dpi layout, so a scaled display would fail them all for the
    // wrong reason.
    ASSERT_EQ(GetDpiForWindow(mainWindow), 96u) << "run at 96 dpi";
    // Centred on the whole screen, the taskbar not taken into account.
    RECT outer = WindowRect(mainWindow);
    // Integer division, as in the program: on a 1920 x 1080 screen the window starts at x = 1601 /
    // 2 = 800 and y = 920 / 2 = 460.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 319) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 160) / 2);
    EXPECT_EQ(outer.right - outer.left, 319);
    EXPECT_EQ(outer.bottom - outer.top, 160);
    EXPECT_EQ(WindowText(mainWindow), L"Glimvane");

    LONG style = GetWindowLongW(mainWindow, GWL_STYLE);
    // Masking with both bits and comparing to both requires the caption and the system menu
    // together, not just either.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    // WS_EX_APPWINDOW would force a taskbar button even on an owned window.
    EXPECT_EQ(GetWindowLongW(mainWindow, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(GetMenu(mainWindow), nullptr);

    // Owned by a hidden tool window, which keeps it out of the taskbar.
    HWND owner = GetWindow(mainWindow, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(IsWindowVisible(owner));
    EXPECT_NE(GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
}

// Each row is checked against the child at the same index, so a control that moves in the stacking
// order fails here even with correct geometry.
TEST_F(GlimvaneTest, HasItsNineControlsInPlaceAndInStackingOrder)
{
    struct Expected {
        const wchar_t* className;
        const wchar_t* text;
        int x, y, width, height;
        bool enabled;
        bool tabStop;
    };
    // Top of the stacking order first.
    const Expected expected[] = {
        {L"Static", L"Alt+↑、Alt+↓调整透明度", 56, 96, 144, 16, true, false},
        {L"Static", L"透度：", 16, 96, 40, 16, true, false},
        {L"Static", L"句柄：", 16, 64, 40, 16, true, false},
        {L"Button", L"隐藏/显示(Alt+X)", 176, 56, 120, 24, true, true},
        {L"Button", L"改变大小(Alt+Z)", 176, 24, 120, 24, true, true},
        {L"Static", L"尺寸：", 16, 24, 40, 16, true, false},
        {L"Edit", L"", 56, 56, 104, 24, false, true},
        {L"Edit", L"", 112, 24, 48, 24, true, true},
        {L"Edit", L"", 56, 24, 48, 24, true, true},
    };
    std::vector<HWND> children = Children(mainWindow);
    // Checked before the loop so that indexing `expected` by the children's count cannot overrun.
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i);
        HWND control = children[i];
        wchar_t className[64] = {};
        GetClassNameW(control, className, 64);
        // Class names are compared case-insensitively because the reported name may differ in case
        // from the registered one.
        EXPECT_EQ(_wcsicmp(className, expected[i].className), 0) << className;
        EXPECT_EQ(WindowText(control), expected[i].text);
        POINT corner = PositionInParent(control);
        RECT rect = WindowRect(control);
        EXPECT_EQ(corner.x, expected[i].x);
        EXPECT_EQ(corner.y, expected[i].y);
        EXPECT_EQ(rect.right - rect.left, expected[i].width);
        EXPECT_EQ(rect.bottom - rect.top, expected[i].height);
        // IsWindowEnabled returns a BOOL, so it is turned into a bool before the comparison. The
        // handle box is the one control expected disabled yet still a tab stop.
        EXPECT_EQ(IsWindowEnabled(control) != FALSE, expected[i].enabled);
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP) != 0, expected[i].tabStop);
        EXPECT_TRUE(IsWindowVisible(control));
    }
}

TEST_F(GlimvaneTest, FocusStartsInTheWidthBoxAndTabCyclesOverFourControls)
{
    ASSERT_EQ(GetForegroundWindow(), mainWindow) << "the keys go to the foreground window";
    // Focus is set asynchronously after the window appears, so this polls instead of reading it
    // once.
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(mainWindow) == WidthBox(); }));
    // Five presses go round all four stops and wrap to the width and height boxes, so the last
    // focus is the height box.
    for (HWND next : {HeightBox(), ResizeButton(), ShowHideButton(), WidthBox(), HeightBox()}) {
        PressKeys({VK_TAB});
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(mainWindow) == next; }));
    }
    // Shift+Tab is not taken, and Enter presses no button.
    PressKeys({VK_SHIFT, VK_TAB});
    PressKeys({VK_RETURN});
    PumpMessages(200);
    // Had Shift+Tab been handled, focus would be back on the width box.
    EXPECT_EQ(FocusOf(mainWindow), HeightBox());
    EXPECT_EQ(FindBox(glimvane->id(), L"信息：", 300), nullptr);
}

TEST_F(GlimvaneTest, EscapeHidesTheWindowButShiftEscapeDoesNot)
{
    ASSERT_EQ(GetForegroundWindow(), mainWindow) << "the keys go to the foreground window";
    // Shift+Escape must leave the window visible; the pause gives a wrong hide time to happen
    // before the check.
    PressKeys({VK_SHIFT, VK_ESCAPE});
    PumpMessages(200);
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    PressKeys({VK_ESCAPE});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(mainWindow); }));
    EXPECT_TRUE(IsWindow(mainWindow));
    // A zero wait returns WAIT_TIMEOUT only while the process is still alive, so the hide did not
    // end it.
    EXPECT_EQ(WaitForSingleObject(glimvane->handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(GlimvaneTest, ExitItemEndsWithExitCodeZero)
{
    // The exit item's command identifier: the menu's entries are numbered from 20000.
    PostMessageW(mainWindow, WM_COMMAND, 20001, 0);
    EXPECT_EQ(glimvane->WaitForExit(), 0u);
}

TEST(FatalError, ShowsItsBoxAndEndsWithMinusOneOnlyOnceTheBoxIsClosed)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::wstring marker = std::wstring(folder) + L"glimvane-hook-ran";
    // Removing the marker first keeps a file left over from an earlier run from counting as this
    // run's hook.
    DeleteFileW(marker.c_str());

    Program app(L"fatal_app.exe", L"6 调用DLL命令后发现堆栈错误 \"" + marker + L"\"");
    ASSERT_TRUE(app.started());
    HWND box = FindBox(app.id(), L"错误");
    ASSERT_NE(box, nullptr);
    wchar_t text[512] = {};
    // 0xFFFF is the identifier of the static control that holds a message box's text.
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    EXPECT_STREQ(text,
                 L"运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n");
    PumpMessages(300);
    // The process must still be running after the pause: the exit waits for the box.
    EXPECT_EQ(WaitForSingleObject(app.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // An exit code of -1 reads back as the DWORD 0xFFFFFFFF.
    EXPECT_EQ(app.WaitForExit(), 0xFFFFFFFFu);
    EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the shutdown hook ran";
}

TEST(FatalError, AMainWindowThatCannotBeMadeEndsWithItsOwnBoxAndLeavesNothingBehind)
{
    Program app(L"fatal_app.exe", L"refuse-button");
    ASSERT_TRUE(app.started());
    HWND box = FindBox(app.id(), L"错误");
    ASSERT_NE(box, nullptr);
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    // Unlike the case above, this box carries no error-code line.
    EXPECT_STREQ(text, L"运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
    // What was made of the main window is gone again.
    EXPECT_EQ(app.FindWindowOf(kMainClass, kMainCaption, 0), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(app.WaitForExit(), 0xFFFFFFFFu);
}
