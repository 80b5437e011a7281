// The main window created in the test's own process, checked against what the user must see.

#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace layout = main_window_layout;

namespace {
// What `draw` paints into a bitmap of the given size, pixel by pixel.
std::vector<DWORD> Pixels(SIZE size, const std::function<void(HDC)>& draw)
{
    // A memory DC made from no window draws into whatever bitmap is selected into it, here the DIB
    // section made below.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    // The negative height makes the DIB top-down, so pixel 0 is the top-left corner and rows
    // follow from the top. At 32 bits per pixel each pixel is one DWORD and rows need no padding,
    // so the buffer is exactly cx*cy values.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The bitmap must be selected before `draw` runs, or the painting never reaches `bits`. The
    // old object is put back before DeleteObject, because GDI will not delete a bitmap that is
    // still selected into a DC.
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    // GDI may batch drawing calls, so the queue is flushed before the DIB memory is read directly.
    GdiFlush();
    const DWORD* first = static_cast<const DWORD*>(bits);
    // The pixels are copied out because `bits` belongs to the DIB section and is freed with it
    // below.
    std::vector<DWORD> pixels(first, first + size.cx * size.cy);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The toolkit is started once for the whole suite. Each test gets a freshly created main window,
// which TearDown destroys again.
class MainWindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartToolkit(GetModuleHandleW(nullptr))); }

    void SetUp() override
    {
        // The toolkit's window is passed as the owner; IsCreatedHiddenWithItsFixedFrame checks
        // that GW_OWNER returns it.
        window = CreateMainWindow(GetModuleHandleW(nullptr), ToolkitWindow());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyMainWindow(); }

    HWND Control(int id) const { return GetDlgItem(window, id); }

    // Presses a key as the message loop would see it.
    bool Key(WPARAM key) const
    {
        // The message is addressed to whichever window has the focus, as a message loop would
        // receive it. The result says whether the main window consumed the key, in which case the
        // loop would not dispatch it.
        MSG message = {GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        return PreTranslateMainWindowKey(message);
    }

    HWND window = nullptr;
};
} // namespace

TEST(CentredPosition, TruncatesTowardZero)
{
    struct Case {
        int screenWidth, screenHeight, x, y;
    };
    // Each row is consistent with (screen - 319) / 2 and (screen - 160) / 2 using C++ truncation.
    // For example, 1366 gives 1047 / 2 = 523, and 300 gives -19 / 2 = -9 rather than the floor
    // value -10. The 320 by 161 row leaves a spare pixel of 1 on each axis, which halves to 0.
    const Case cases[] = {{1366, 768, 523, 304},
                          {1920, 1080, 800, 460},
                          {1024, 768, 352, 304},
                          {320, 161, 0, 0},
                          {300, 100, -9, -30}};
    for (const Case& c : cases) {
        POINT at = layout::CentredPosition(c.screenWidth, c.screenHeight);
        EXPECT_EQ(at.x, c.x) << c.screenWidth;
        EXPECT_EQ(at.y, c.y) << c.screenHeight;
    }
}

TEST_F(MainWindowTest, IsCreatedHiddenWithItsFixedFrame)
{
    EXPECT_FALSE(IsWindowVisible(window));
    // Centred on the whole screen, the taskbar not taken into account.
    RECT outer = WindowRect(window);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 319) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 160) / 2);
    EXPECT_EQ(outer.right - outer.left, 319);
    EXPECT_EQ(outer.bottom - outer.top, 160);
    // WS_VISIBLE and WS_CLIPSIBLINGS are masked off. What remains must be exactly a caption, a
    // system menu and child clipping: no sizing border and no minimise or maximise box.
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & ~(WS_VISIBLE | WS_CLIPSIBLINGS),
              static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN));
    // Without WS_EX_APPWINDOW, an owned window gets no taskbar button of its own.
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_EQ(GetWindow(window, GW_OWNER), ToolkitWindow());
    EXPECT_EQ(GetMenu(window), nullptr);
    // A class background stored as a system colour index plus one stands for that system colour's
    // brush.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(MainWindowTest, ControlsHaveTheirLooksAndPlacesAndStackInReverseCreationOrder)
{
    struct Expected {
        int id;
        layout::ControlKind kind;
        int x, y, width, height;
    };
    using enum layout::ControlKind;
    // Top of the stacking order first: the last created control lies on top.
    const Expected expected[] = {
        {layout::kOpacityHint, Label, 56, 96, 144, 16},
        {layout::kOpacityLabel, Label, 16, 96, 40, 16},
        {layout::kHandleLabel, Label, 16, 64, 40, 16},
        {layout::kShowHideButton, Button, 176, 56, 120, 24},
        {layout::kResizeButton, Button, 176, 24, 120, 24},
        {layout::kSizeLabel, Label, 16, 24, 40, 16},
        {layout::kTargetBox, Edit, 56, 56, 104, 24},
        {layout::kHeightBox, Edit, 112, 24, 48, 24},
        {layout::kWidthBox, Edit, 56, 24, 48, 24},
    };
    const auto font = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    // Walking from GW_CHILD through GW_HWNDNEXT visits the children from the top of the stacking
    // order down, so `expected` must list them in that order.
    HWND child = GetWindow(window, GW_CHILD);
    for (const Expected& control : expected) {
        SCOPED_TRACE(control.id);
        HWND handle = Control(control.id);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(child, handle);
        child = GetWindow(child, GW_HWNDNEXT);
        const POINT corner = PositionInParent(handle);
        const RECT rect = WindowRect(handle);
        EXPECT_EQ(corner.x, control.x);
        EXPECT_EQ(corner.y, control.y);
        EXPECT_EQ(rect.right - rect.left, control.width);
        EXPECT_EQ(rect.bottom - rect.top, control.height);
        LONG style = GetWindowLongW(handle, GWL_STYLE);
        LONG exStyle = GetWindowLongW(handle, GWL_EXSTYLE);
        EXPECT_EQ(SendMessageW(handle, WM_GETFONT, 0, 0), font);
        EXPECT_NE(style & WS_CLIPSIBLINGS, 0);
        switch (control.kind) {
        case Edit:
            EXPECT_NE(style & ES_AUTOHSCROLL, 0);
            EXPECT_EQ(style & (ES_NUMBER | ES_PASSWORD | ES_UPPERCASE | ES_LOWERCASE |
                               ES_NOHIDESEL | ES_MULTILINE),
                      0);
            EXPECT_NE(exStyle & WS_EX_CLIENTEDGE, 0);
            // An edit control's default text limit is far smaller, so a value this large means the
            // limit was lifted to the maximum.
            EXPECT_GE(SendMessageW(handle, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
            break;
        case Button:
            EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
            EXPECT_EQ(style & (BS_CENTER | BS_VCENTER | BS_MULTILINE),
                      BS_CENTER | BS_VCENTER | BS_MULTILINE);
            break;
        case Label:
            // SS_LEFTNOWORDWRAP keeps a caption on one line, and SS_NOPREFIX shows an ampersand as
            // itself rather than as an underline marker. The drawing test relies on both.
            EXPECT_EQ(style & SS_TYPEMASK, SS_LEFTNOWORDWRAP);
            EXPECT_EQ(style & (SS_CENTERIMAGE | SS_NOPREFIX), SS_CENTERIMAGE | SS_NOPREFIX);
            EXPECT_EQ(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), 0);
            EXPECT_EQ(style & WS_BORDER, 0);
            break;
        }
    }
    // No child may follow the last expected one, so the main window has exactly these nine
    // controls.
    EXPECT_EQ(child, nullptr);
}

TEST_F(MainWindowTest, TabCyclesTheFocusableControlsAndEscapeHides)
{
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(BringToForeground(window));
    // Setting the focus on the main window itself must pass it to the width box. The target box is
    // disabled and the labels take no focus, so the cycle below visits only four controls and
    // wraps back to the start.
    SetFocus(window);
    ASSERT_EQ(GetFocus(), Control(layout::kWidthBox));
    for (int next :
         {layout::kHeightBox, layout::kResizeButton, layout::kShowHideButton, layout::kWidthBox}) {
        EXPECT_TRUE(Key(VK_TAB));
        EXPECT_EQ(GetFocus(), Control(next));
    }
    // These keys are left unconsumed, so the message loop would dispatch them normally.
    EXPECT_FALSE(Key(VK_RETURN));
    EXPECT_FALSE(Key(VK_F1));
    EXPECT_FALSE(Key(VK_LEFT));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(Key(VK_ESCAPE));
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, RemembersTheFocusAcrossDeactivation)
{
    TestWindow other = MakeTopLevel({10, 10, 210, 110});
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(BringToForeground(window));
    SetFocus(Control(layout::kResizeButton));
    ASSERT_TRUE(BringToForeground(other));
    SetActiveWindow(other);
    // Pumping lets the activation messages be delivered. The focused control is recorded when the
    // window is deactivated and put back when it is reactivated.
    PumpMessages(50);
    ASSERT_NE(GetActiveWindow(), window);
    ASSERT_TRUE(BringToForeground(window));
    SetActiveWindow(window);
    PumpMessages(50);
    EXPECT_EQ(GetFocus(), Control(layout::kResizeButton));
}

TEST_F(MainWindowTest, DisabledTargetBoxNeverTakesTheFocus)
{
    HWND target = Control(layout::kTargetBox);
    // The target box starts disabled, and the check below expects the focus to stay elsewhere even
    // when it is set directly.
    EXPECT_FALSE(IsWindowEnabled(target));
    ShowWindow(window, SW_SHOW);
    SetFocus(target);
    EXPECT_NE(GetFocus(), target);
}

TEST_F(MainWindowTest, CaptionsDrawOneLineOnTheButtonFaceWithAmpersandsAsIs)
{
    HWND label = Control(layout::kOpacityHint);
    RECT area = ClientRect(label);
    const SIZE size = {area.right, area.bottom};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF is laid out as 0x00BBGGRR while a 32-bit DIB pixel is 0x00RRGGBB, so the channels
    // are swapped to match `Pixels`.
    const DWORD facePixel = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    // The three captions cover literal ampersands, non-Latin text, and a caption wider than the
    // label that must be clipped rather than wrapped.
    for (const wchar_t* text : {L"A&B &&C", L"Alt+↑、Alt+↓调整透明度",
                                L"&a caption far wider than the label, cut off at its edge"}) {
        // Only the length is traced, so failure output stays plain even for non-ASCII captions.
        SCOPED_TRACE(testing::Message() << static_cast<int>(wcslen(text)) << " characters");
        SetWindowTextW(label, text);
        std::vector<DWORD> drawn = Pixels(size, [&](HDC dc) {
            SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        });
        // This is the expected look: the button-face fill, the default GUI font, and black text on
        // one line, vertically centred, with prefixes off.
        std::vector<DWORD> expected = Pixels(size, [&](HDC dc) {
            FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            DrawTextW(dc, text, -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        });
        // If the reference were all button face, two blank bitmaps would match and the comparison
        // below would prove nothing.
        ASSERT_NE(std::count(expected.begin(), expected.end(), facePixel), size.cx * size.cy);
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            differing += drawn[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }
}
