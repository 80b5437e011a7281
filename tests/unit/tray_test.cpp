#include "shell/tray.h"

#include "shell/main_window.h"

#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kTipCapacity = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t);
// Room for the tip's characters once the terminator has its place.
constexpr size_t kTipRoom = kTipCapacity - 1;

constexpr wchar_t kHigh = 0xD83D; // U+1F600 as a surrogate pair
constexpr wchar_t kLow = 0xDE00;

std::wstring Pairs(size_t count)
{
    std::wstring text;
    for (size_t i = 0; i < count; ++i)
        text += {kHigh, kLow};
    return text;
}

std::vector<uint8_t> ProgramIconBytes()
{
    std::ifstream file(GLIMVANE_SOURCE_DIR "/res/glimvane.ico", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(TrayTest, MouseMessagesMapToTrayTypes)
{
    struct Case {
        UINT message;
        TrayType expected;
    };
    const Case cases[] = {
        {WM_LBUTTONUP, kTrayLeftClick},
        {WM_LBUTTONDBLCLK, kTrayDoubleClick},
        {WM_RBUTTONUP, kTrayRightClick},
        {WM_CONTEXTMENU, kTrayRightClick},
        {WM_LBUTTONDOWN, kTrayNone},
        {WM_RBUTTONDOWN, kTrayNone},
        {WM_RBUTTONDBLCLK, kTrayNone},
        {WM_MBUTTONUP, kTrayNone},
        {WM_MOUSEMOVE, kTrayNone},
        {NIN_SELECT, kTrayNone},
        {NIN_KEYSELECT, kTrayNone},
        {NIN_BALLOONUSERCLICK, kTrayNone},
        {0, kTrayNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayTypeFromMouseMessage(c.message), c.expected)
            << "message 0x" << std::hex << c.message;
}

TEST(TrayTest, TipIsCutToFitTheRecordButNeverInsideASurrogatePair)
{
    const std::wstring full(kTipRoom, L'x');
    struct Case {
        std::wstring tip;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", L""},
        {L"Glimvane", L"Glimvane"},
        {L"托盘" + Pairs(2), L"托盘" + Pairs(2)},
        {full, full},
        {full + L"y", full},
        {std::wstring(1000, L'x'), full},
        // The pair would straddle the cut: it goes whole.
        {full.substr(1) + Pairs(1), full.substr(1)},
        {full.substr(1) + Pairs(1) + L"y", full.substr(1)},
        // The pair ends exactly where the room does: it stays.
        {full.substr(2) + Pairs(1), full.substr(2) + Pairs(1)},
        {full.substr(2) + Pairs(1) + L"y", full.substr(2) + Pairs(1)},
        {Pairs(kTipRoom), Pairs(kTipRoom / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tip of " << c.tip.size() << " units");
        std::wstring cut(TrayTipText(c.tip));
        EXPECT_EQ(cut, c.expected);
        EXPECT_LT(cut.size(), kTipCapacity);
    }
}

class TrayIconTest : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(iconBytes.empty()) << "res/glimvane.ico could not be read";
        ASSERT_NE(window.get(), nullptr);
    }
    void TearDown() override { RemoveTrayIcon(window); }

    const std::vector<uint8_t> iconBytes = ProgramIconBytes();
    TestWindow window = MakeTopLevel({0, 0, 200, 100});
};

TEST_F(TrayIconTest, IsPutUpChangedAndRemoved)
{
    EXPECT_FALSE(HasTrayIcon(window));
    SetTrayIcon(window, iconBytes, std::wstring(1000, L'x'));
    EXPECT_TRUE(HasTrayIcon(window));
    EXPECT_FALSE(HasTrayIcon(window, kTrayIconId + 1));
    SetTrayIcon(window, iconBytes, L"changed");
    EXPECT_TRUE(HasTrayIcon(window));
    RemoveTrayIcon(window);
    EXPECT_FALSE(HasTrayIcon(window));
    // Nothing to remove is no error, and the icon can come back.
    RemoveTrayIcon(window);
    SetTrayIcon(window, iconBytes, L"again");
    EXPECT_TRUE(HasTrayIcon(window));
}

TEST_F(TrayIconTest, DataWithoutAnIconRemovesItOrAddsNothing)
{
    const std::vector<uint8_t> notAnIcon = {0, 0, 3, 0, 1, 0};
    SetTrayIcon(window, notAnIcon, L"tip");
    EXPECT_FALSE(HasTrayIcon(window));
    SetTrayIcon(window, iconBytes, L"tip");
    ASSERT_TRUE(HasTrayIcon(window));
    SetTrayIcon(window, notAnIcon, L"tip");
    EXPECT_FALSE(HasTrayIcon(window));
    SetTrayIcon(window, {}, L"tip");
    EXPECT_FALSE(HasTrayIcon(window));
}

TEST_F(TrayIconTest, RemovingAnotherWindowsIconLeavesThisOne)
{
    TestWindow other = MakeTopLevel({0, 0, 200, 100});
    SetTrayIcon(window, iconBytes, L"tip");
    RemoveTrayIcon(other);
    EXPECT_TRUE(HasTrayIcon(window));
    EXPECT_FALSE(HasTrayIcon(other));
}

// What a window's message filter was told to let through, in place of the system's filter.
struct FilterChange {
    HWND window;
    UINT message;
    DWORD action;
};
std::vector<FilterChange> filterChanges;

BOOL WINAPI RecordFilterChange(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT)
{
    filterChanges.push_back({window, message, action});
    return TRUE;
}

TEST_F(TrayIconTest, ARestartedExplorerReachesTheWindowAlsoWhenGlimvaneRunsElevated)
{
    filterChanges.clear();
    SetChangeMessageFilter(RecordFilterChange);
    PutUpTrayIcon(window);
    SetChangeMessageFilter(nullptr);

    EXPECT_TRUE(HasTrayIcon(window));
    ASSERT_NE(TaskbarCreatedMessage(), 0u);
    const bool allowed = std::any_of(filterChanges.begin(), filterChanges.end(), [&](auto change) {
        return change.window == window.get() && change.message == TaskbarCreatedMessage() &&
               change.action == MSGFLT_ALLOW;
    });
    EXPECT_TRUE(allowed) << filterChanges.size() << " changes of the filter";
}

// The notification area as Explorer keeps it, in place of Shell_NotifyIconW: icons by window and
// identifier, with the size each was drawn at. It refuses an add of an icon it holds and a change
// of one it does not, and refuses the first `refusals` adds outright, as Explorer does while it
// starts at sign-in. Its DPI is the taskbar's.
struct NotificationArea {
    std::map<std::pair<HWND, UINT>, int> iconSides;
    int refusals = 0;
    int calls = 0;
    UINT dpi = 96;
};
NotificationArea area;

int IconSide(HICON icon)
{
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

BOOL WINAPI AreaNotify(DWORD action, PNOTIFYICONDATAW record)
{
    ++area.calls;
    auto key = std::make_pair(record->hWnd, record->uID);
    bool held = area.iconSides.count(key) != 0;
    switch (action) {
    case NIM_ADD:
        if (area.refusals > 0) {
            --area.refusals;
            return FALSE;
        }
        if (held) return FALSE;
        area.iconSides[key] = IconSide(record->hIcon);
        return TRUE;
    case NIM_MODIFY:
        if (!held) return FALSE;
        if (record->uFlags & NIF_ICON) area.iconSides[key] = IconSide(record->hIcon);
        return TRUE;
    case NIM_DELETE:
        return area.iconSides.erase(key) != 0;
    }
    return FALSE;
}

UINT AreaDpi()
{
    return area.dpi;
}

class ModelledAreaTest : public TrayIconTest {
  protected:
    void SetUp() override
    {
        TrayIconTest::SetUp();
        area = {};
        SetNotifyIcon(AreaNotify, AreaDpi);
    }
    void TearDown() override
    {
        TrayIconTest::TearDown();
        EXPECT_TRUE(area.iconSides.empty()) << "the icon outlived its removal";
        SetNotifyIcon(nullptr);
    }

    bool Shown() const { return area.iconSides.count({window.get(), kTrayIconId}) != 0; }
    int ShownSide() const { return Shown() ? area.iconSides.at({window.get(), kTrayIconId}) : 0; }
};

TEST_F(ModelledAreaTest, ANotificationAreaThatRefusesTheIconIsAskedAgainUntilItTakesIt)
{
    area.refusals = 3;
    PutUpTrayIcon(window);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(WaitUntil([&] { return Shown(); }, 10000)) << area.calls << " calls";
    // Taken: asked no more.
    const int calls = area.calls;
    PumpMessages(1500);
    EXPECT_EQ(area.calls, calls);
    // Removed while it is still being asked for, the icon is not asked for again.
    RemoveTrayIcon(window);
    area.refusals = 2;
    PutUpTrayIcon(window);
    RemoveTrayIcon(window);
    PumpMessages(1500);
    EXPECT_FALSE(Shown());
}

TEST_F(ModelledAreaTest, ANewNotificationAreaGetsTheIconAtItsScaleWhetherOrNotItKeptTheOldOne)
{
    // Explorer restarted (the icons are gone) or the display's scale changed (they stay).
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the icon kept" : "the icon gone");
        area.dpi = 96;
        PutUpTrayIcon(window);
        ASSERT_TRUE(Shown());
        EXPECT_EQ(ShownSide(), GetSystemMetricsForDpi(SM_CXSMICON, 96));

        area.dpi = 144;
        if (!kept) area.iconSides.clear();
        PutUpTrayIcon(window); // what the main window does on TaskbarCreated
        EXPECT_EQ(area.iconSides.size(), 1u);
        EXPECT_EQ(ShownSide(), GetSystemMetricsForDpi(SM_CXSMICON, 144));
        RemoveTrayIcon(window);
    }
}

TEST_F(TrayIconTest, TheMainWindowTakesItsIconAlongWhenItGoes)
{
    HWND mainWindow = CreateMainWindow(GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(mainWindow, nullptr);
    SetTrayIcon(mainWindow, iconBytes, kTrayTip);
    ASSERT_TRUE(HasTrayIcon(mainWindow));
    // Wine clears away the icons of a destroyed window by itself, sooner or later: only while
    // the window still exists does the check show Glimvane's own part.
    SendMessageW(mainWindow, WM_DESTROY, 0, 0);
    EXPECT_FALSE(HasTrayIcon(mainWindow));
    DestroyWindow(mainWindow);
}

} // namespace
