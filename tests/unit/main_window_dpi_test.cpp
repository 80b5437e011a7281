// The main window on displays scaled to 125, 150 and 200 %: the layout worked out for a DPI, and
// the window following a change of DPI. Wine makes every window per-monitor aware and never
// changes a DPI, so what Windows does is told to the window here the way Windows tells it.

#include "shell/main_window.h"
#include "shell/main_window_layout.h"

#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace layout = main_window_layout;

namespace {

// What a manifest setting of the program's own executable says, as Windows reads it; empty
// when the setting is missing or in another namespace.
std::wstring ManifestSetting(const wchar_t* space, const wchar_t* name)
{
    ACTCTXW context = {};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
    context.hModule = GetModuleHandleW(nullptr);
    context.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE handle = CreateActCtxW(&context);
    if (handle == INVALID_HANDLE_VALUE) return L"no manifest";
    wchar_t value[128] = {};
    SIZE_T written = 0;
    BOOL found = QueryActCtxSettingsW(0, handle, space, name, value, 128, &written);
    ReleaseActCtx(handle);
    return found ? value : L"";
}

TEST(DpiAwareness, TheManifestAsksForPerMonitorV2WithPerMonitorBeforeIt)
{
    // Windows 10 from version 1607 on reads dpiAwareness, and takes the first value it knows;
    // Windows 8.1 reads only dpiAware, where true/pm means per monitor.
    EXPECT_EQ(
        ManifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
        L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(
        ManifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
        L"true/pm");
}

struct Edges {
    int left, top, right, bottom;
};

bool operator==(const RECT& rect, const Edges& edges)
{
    return rect.left == edges.left && rect.top == edges.top && rect.right == edges.right &&
           rect.bottom == edges.bottom;
}

TEST(ScaledLayout, EdgesScaleFrom96DpiRoundedHalfAwayFromZero)
{
    const layout::Control odd = {0, layout::ControlKind::Label, 1, 3, 5, 7, L"", false, true};
    const layout::Control widthBox = layout::kControls[0];
    ASSERT_EQ(widthBox.id, layout::kWidthBox);
    struct Case {
        UINT dpi;
        Edges odd;
        Edges widthBox;
    };
    const Case cases[] = {
        {96, {1, 3, 6, 10}, {56, 24, 104, 48}},
        {120, {1, 4, 8, 13}, {70, 30, 130, 60}},
        {144, {2, 5, 9, 15}, {84, 36, 156, 72}},
        {192, {2, 6, 12, 20}, {112, 48, 208, 96}},
        // 110 %, a custom scale: 26.5 rounds up, 6.625 too, 1.104 down.
        {106, {1, 3, 7, 11}, {62, 27, 115, 53}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(layout::ControlRect(odd, c.dpi), c.odd);
        EXPECT_EQ(layout::ControlRect(widthBox, c.dpi), c.widthBox);
    }
}

TEST(ScaledLayout, ControlsThatMeetAt96DpiStillMeetAndNoneOverlaps)
{
    for (UINT dpi : {96u, 106u, 120u, 144u, 168u, 192u, 240u}) {
        SCOPED_TRACE(dpi);
        for (const layout::Control& a : layout::kControls) {
            const RECT ra = layout::ControlRect(a, dpi);
            for (const layout::Control& b : layout::kControls) {
                if (a.id == b.id) continue;
                const RECT rb = layout::ControlRect(b, dpi);
                RECT overlap;
                EXPECT_FALSE(IntersectRect(&overlap, &ra, &rb)) << a.id << " and " << b.id;
                if (a.x + a.width == b.x) {
                    EXPECT_EQ(ra.right, rb.left) << a.id << " meets " << b.id;
                }
            }
        }
    }
}

TEST(ScaledLayout, TheClientAreaScalesAndTheFrameIsTheOneDrawnAtTheDpi)
{
    struct Case {
        UINT dpi;
        SIZE frameAt96, frameAtDpi;
        SIZE client, outer;
    };
    const Case cases[] = {
        // A frame as Wine draws it: thin edges, the title bar growing with the DPI.
        {96, {6, 25}, {6, 25}, {313, 135}, {319, 160}},
        {120, {6, 25}, {6, 30}, {391, 169}, {397, 199}},
        {144, {6, 25}, {6, 34}, {470, 203}, {476, 237}},
        {192, {6, 25}, {6, 43}, {626, 270}, {632, 313}},
        {106, {6, 25}, {6, 27}, {346, 149}, {352, 176}},
        // A frame that scales all round.
        {96, {16, 39}, {16, 39}, {303, 121}, {319, 160}},
        {120, {16, 39}, {20, 48}, {379, 151}, {399, 199}},
        {144, {16, 39}, {24, 58}, {455, 182}, {479, 240}},
        {192, {16, 39}, {32, 78}, {606, 242}, {638, 320}},
        {106, {16, 39}, {18, 43}, {335, 134}, {353, 177}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, frame " << c.frameAt96.cx << " x "
                                        << c.frameAt96.cy << " at 96 dpi");
        const SIZE client = layout::ClientSize(c.dpi, c.frameAt96);
        EXPECT_EQ(client.cx, c.client.cx);
        EXPECT_EQ(client.cy, c.client.cy);
        const SIZE outer = layout::OuterSize(c.dpi, c.frameAt96, c.frameAtDpi);
        EXPECT_EQ(outer.cx, c.outer.cx);
        EXPECT_EQ(outer.cy, c.outer.cy);
    }
    const POINT centred = layout::CentredPosition(1366, 768, {476, 237});
    EXPECT_EQ(centred.x, 445);
    EXPECT_EQ(centred.y, 265);
}

TEST(ScaledLayout, TheFontIsTheStockOneAtItsOwnDpiAndItsScaled96DpiHeightElsewhere)
{
    struct Case {
        LONG stockHeight;
        UINT stockDpi;
        UINT dpi;
        LONG height;
    };
    const Case cases[] = {
        // 8 points as Windows makes the stock font at a system DPI of 96, 120 and 144.
        {-11, 96, 96, -11},
        {-11, 96, 120, -14},
        {-11, 96, 144, -17},
        {-11, 96, 192, -22},
        {-14, 120, 96, -11},
        {-14, 120, 120, -14},
        {-14, 120, 144, -17},
        {-14, 120, 192, -22},
        {-17, 144, 96, -11},
        {-17, 144, 120, -14},
        {-17, 144, 144, -17},
        {-17, 144, 192, -22},
        // 110 %: -12.15 from 96 dpi; from 144 dpi by way of -11.33, the 96-dpi height.
        {-11, 96, 106, -12},
        {-17, 144, 106, -12},
        // A stock font that does not follow the formula is taken as it is at its own DPI.
        {-13, 144, 144, -13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout::FontHeight(c.stockHeight, c.stockDpi, c.dpi), c.height)
            << c.stockHeight << " at " << c.stockDpi << " dpi, for " << c.dpi << " dpi";
}

// What the frame of Glimvane's window adds to its client size, drawn at `dpi`.
SIZE FrameAt(UINT dpi)
{
    RECT frame = {};
    EXPECT_TRUE(AdjustWindowRectExForDpi(&frame, layout::kStyle, FALSE, 0, dpi));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

LONG FontHeightOf(HWND control)
{
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfHeight;
}

class MainWindowDpiTest : public testing::Test {
  protected:
    void SetUp() override
    {
        window = CreateMainWindow(GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(GetDpiForWindow(window), 96u) << "run at 96 dpi";
    }
    void TearDown() override { DestroyMainWindow(); }

    // Tells the window that its DPI changed, with Windows' suggestion for its new place.
    void ChangeDpi(UINT dpi, RECT suggested) const
    {
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }

    HWND window = nullptr;
};

// The frames are the platform's (Wine's and each Windows version's differ); the client area
// they hold is the layout's, whose arithmetic the literal table above holds to.
TEST_F(MainWindowDpiTest, AsksForItsClientAreaScaledInTheFrameOfTheNewDpi)
{
    const SIZE frameAt96 = FrameAt(96);
    for (UINT dpi : {96u, 106u, 120u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        const SIZE frame = FrameAt(dpi);
        const SIZE client = layout::ClientSize(dpi, frameAt96);
        SIZE size = {1, 1}; // what the window would have become by linear scaling
        ASSERT_TRUE(
            SendMessageW(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)));
        EXPECT_EQ(size.cx, client.cx + frame.cx);
        EXPECT_EQ(size.cy, client.cy + frame.cy);
    }
}

// Each control's edges in the client area, in creation order: width, height and target box,
// the size label, the two buttons, the handle, opacity and hint labels. At 106 dpi edges and
// sizes round apart: the width box is 26 high, from y 27 (26.5 rounded) to 53.
struct ControlEdges {
    UINT dpi;
    RECT suggested;
    LONG fontHeight;
    Edges controls[9];
};
const ControlEdges kAtDpi[] = {
    {144,
     {200, 100, 676, 337},
     -17,
     {{84, 36, 156, 72},
      {168, 36, 240, 72},
      {84, 84, 240, 120},
      {24, 36, 84, 60},
      {264, 36, 444, 72},
      {264, 84, 444, 120},
      {24, 96, 84, 120},
      {24, 144, 84, 168},
      {84, 144, 300, 168}}},
    {106,
     {150, 90, 502, 266},
     -12,
     {{62, 27, 115, 53},
      {124, 27, 177, 53},
      {62, 62, 177, 88},
      {18, 27, 62, 44},
      {194, 27, 327, 53},
      {194, 62, 327, 88},
      {18, 71, 62, 88},
      {18, 106, 62, 124},
      {62, 106, 221, 124}}},
    {120,
     {210, 110, 607, 309},
     -14,
     {{70, 30, 130, 60},
      {140, 30, 200, 60},
      {70, 70, 200, 100},
      {20, 30, 70, 50},
      {220, 30, 370, 60},
      {220, 70, 370, 100},
      {20, 80, 70, 100},
      {20, 120, 70, 140},
      {70, 120, 250, 140}}},
    {192,
     {0, 0, 632, 313},
     -22,
     {{112, 48, 208, 96},
      {224, 48, 320, 96},
      {112, 112, 320, 160},
      {32, 48, 112, 80},
      {352, 48, 592, 96},
      {352, 112, 592, 160},
      {32, 128, 112, 160},
      {32, 192, 112, 224},
      {112, 192, 400, 224}}},
    {96,
     {}, // where it was at the start
     -11,
     {{56, 24, 104, 48},
      {112, 24, 160, 48},
      {56, 56, 160, 80},
      {16, 24, 56, 40},
      {176, 24, 296, 48},
      {176, 56, 296, 80},
      {16, 64, 56, 80},
      {16, 96, 56, 112},
      {56, 96, 200, 112}}},
};

TEST_F(MainWindowDpiTest, FollowsAChangeOfDpiAndComesBackExactly)
{
    const RECT at96 = WindowRect(window);
    HWND widthBox = GetDlgItem(window, layout::kWidthBox);
    ASSERT_EQ(FontHeightOf(widthBox), -11) << "8 points at 96 dpi";
    for (const ControlEdges& c : kAtDpi) {
        SCOPED_TRACE(c.dpi);
        const RECT suggested = c.dpi == 96 ? at96 : c.suggested;
        ChangeDpi(c.dpi, suggested);
        const RECT outer = WindowRect(window);
        EXPECT_TRUE(EqualRect(&outer, &suggested));
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i + 1);
            HWND handle = GetDlgItem(window, i + 1);
            const POINT corner = PositionInParent(handle);
            const RECT rect = WindowRect(handle);
            const RECT edges = {corner.x, corner.y, corner.x + rect.right - rect.left,
                                corner.y + rect.bottom - rect.top};
            EXPECT_EQ(edges, c.controls[i])
                << edges.left << ", " << edges.top << ", " << edges.right << ", " << edges.bottom;
            EXPECT_EQ(FontHeightOf(handle), c.fontHeight);
        }
    }
    // Back at 96 dpi the controls have the stock font itself again, as at the start.
    const auto stock = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
    for (int id = 1; id <= 9; ++id)
        EXPECT_EQ(SendMessageW(GetDlgItem(window, id), WM_GETFONT, 0, 0), stock);
}

} // namespace
