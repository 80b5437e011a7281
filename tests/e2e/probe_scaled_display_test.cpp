// On a display scaled to 150 % (144 dpi): Glimvane's own window is laid out for the DPI, as
// Windows scales a per-monitor aware program's window, and the sizes typed are the sizes a
// window gets, in physical pixels. Run in a Wine prefix set to 144 dpi; the ordinary run leaves
// these out.

#include "tests/e2e/probe.h"

#include <iterator>
#include <vector>

namespace {
// The probe sees, and makes, windows in physical pixels, as a modern program does.
class ScaledDisplayTest : public GlimvaneTest {
  protected:
    void SetUp() override
    {
        previous = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        GlimvaneTest::SetUp();
    }
    void TearDown() override
    {
        GlimvaneTest::TearDown();
        SetThreadDpiAwarenessContext(previous);
    }

    DPI_AWARENESS_CONTEXT previous = nullptr;
};

// What the frame of Glimvane's window adds to its client size when drawn at `dpi`.
SIZE FrameAt(HWND window, UINT dpi)
{
    RECT frame = {};
    AdjustWindowRectExForDpi(&frame, GetWindowLongW(window, GWL_STYLE), FALSE,
                             GetWindowLongW(window, GWL_EXSTYLE), dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

int Scaled(int length, UINT dpi)
{
    return MulDiv(length, static_cast<int>(dpi), 96);
}
} // namespace

TEST_F(ScaledDisplayTest, TheMainWindowIsLaidOutForItsDpi)
{
    ASSERT_EQ(GetDpiForSystem(), 144u) << "run with the 144 dpi prefix";
    const UINT dpi = GetDpiForWindow(mainWindow);
    ASSERT_EQ(dpi, 144u);
    // At 96 dpi the window is 319 x 160 with its frame. Here its client area is the one it has
    // at 96 dpi, scaled, and the frame around it is the one drawn at its DPI.
    const SIZE frameAt96 = FrameAt(mainWindow, 96);
    const SIZE frame = FrameAt(mainWindow, dpi);
    const SIZE client = {Scaled(319 - frameAt96.cx, dpi), Scaled(160 - frameAt96.cy, dpi)};
    const SIZE outer = {client.cx + frame.cx, client.cy + frame.cy};
    EXPECT_EQ(ClientRect(mainWindow).right, client.cx);
    EXPECT_EQ(ClientRect(mainWindow).bottom, client.cy);
    const RECT at = WindowRect(mainWindow);
    EXPECT_EQ(at.right - at.left, outer.cx);
    EXPECT_EQ(at.bottom - at.top, outer.cy);
    EXPECT_EQ(at.left, (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2);
    EXPECT_EQ(at.top, (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2);

    // Each control's edges, scaled from 96 dpi; in creation order, the reverse of the stacking.
    const RECT at96[] = {
        {56, 24, 104, 48}, {112, 24, 160, 48}, {56, 56, 160, 80},
        {16, 24, 56, 40},  {176, 24, 296, 48}, {176, 56, 296, 80},
        {16, 64, 56, 80},  {16, 96, 56, 112},  {56, 96, 200, 112},
    };
    std::vector<HWND> controls = Children(mainWindow);
    ASSERT_EQ(controls.size(), std::size(at96));
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i);
        const RECT& edges = at96[std::size(at96) - 1 - i];
        HWND control = controls[i];
        const POINT corner = PositionInParent(control);
        const RECT rect = WindowRect(control);
        EXPECT_EQ(corner.x, Scaled(edges.left, dpi));
        EXPECT_EQ(corner.y, Scaled(edges.top, dpi));
        EXPECT_EQ(corner.x + rect.right - rect.left, Scaled(edges.right, dpi));
        EXPECT_EQ(corner.y + rect.bottom - rect.top, Scaled(edges.bottom, dpi));
    }
}

TEST_F(ScaledDisplayTest, TypedSizesArePhysicalPixels)
{
    ASSERT_EQ(GetDpiForSystem(), 144u) << "run with the 144 dpi prefix";
    TestWindow target = MakeTopLevel({100, 60, 500, 360});
    ASSERT_EQ(GetDpiForWindow(target), 144u);
    SetText(WidthBox(), L"640");
    SetText(HeightBox(), L"480");
    RECT before = WindowRect(target);
    SetCursorPos(before.left + 150, before.top + 150);
    PressHotkey('Z');
    ASSERT_TRUE(WaitUntil([&] { return ClientRect(target).right == 640; }))
        << ClientRect(target).right;
    EXPECT_EQ(ClientRect(target).bottom, 480);
    EXPECT_EQ(WindowRect(target).left, before.left);
    EXPECT_EQ(WindowRect(target).top, before.top);
}
