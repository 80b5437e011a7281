// Alt+Z on windows whose frame changes with their size, as real programs' windows do: a menu bar
// that wraps onto more rows, scroll bars that come and go, limits on the size, and a frame that
// flips between two widths. The client size must come out exact wherever the window allows it,
// from the same top-left corner, in a few moves, and a second press must change nothing.

#include "tests/e2e/probe_targets.h"

#include <string>

namespace {
constexpr wchar_t kShapeClass[] = L"GlimvaneProbeShapeShifter";
constexpr int kFlipFrame = 40; // what the flipping frame adds on the left
// The first move, corrections and one move back to the best size seen, at the very most.
constexpr int kMostMovesPerPress = 7;

// How a window's frame and size depend on its size.
struct Rules {
    int menuItems = 0;  // a menu bar with this many items
    SIZE content = {};  // scroll bars show while the client area is smaller than this
    SIZE minTrack = {}; // limits on the outer size, where not zero
    SIZE maxTrack = {};
    int flipBelow = 0; // below this outer width the frame grows by kFlipFrame on the left
};

Rules MenuBar(int items)
{
    Rules rules;
    rules.menuItems = items;
    return rules;
}

Rules ScrollingContent(SIZE content)
{
    Rules rules;
    rules.content = content;
    return rules;
}

Rules TrackLimits(SIZE minTrack, SIZE maxTrack)
{
    Rules rules;
    rules.minTrack = minTrack;
    rules.maxTrack = maxTrack;
    return rules;
}

// What the window saw of the moves made to it.
struct Moves {
    int count = 0;
    int elsewhere = 0; // moves that would have put its top-left corner somewhere else
    POINT corner = {};
};

struct ShapeShifter {
    Rules rules;
    Moves moves;
};

void UpdateScrollBars(HWND window, const Rules& rules, int width, int height)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = rules.content.cx - 1;
    info.nPage = static_cast<UINT>(width);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    info.nMax = rules.content.cy - 1;
    info.nPage = static_cast<UINT>(height);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

LRESULT CALLBACK ShapeShifterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ShapeShifter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const Rules& rules = self->rules;
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (rules.minTrack.cx != 0) info->ptMinTrackSize = {rules.minTrack.cx, rules.minTrack.cy};
        if (rules.maxTrack.cx != 0) info->ptMaxTrackSize = {rules.maxTrack.cx, rules.maxTrack.cy};
        return 0;
    }
    case WM_NCCALCSIZE: {
        if (!wParam || rules.flipBelow == 0) break;
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        const bool narrow = params->rgrc[0].right - params->rgrc[0].left < rules.flipBelow;
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        if (narrow) params->rgrc[0].left += kFlipFrame;
        return result;
    }
    case WM_WINDOWPOSCHANGING: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if ((position->flags & SWP_NOSIZE) == 0) {
            ++self->moves.count;
            if ((position->flags & SWP_NOMOVE) == 0 &&
                (position->x != self->moves.corner.x || position->y != self->moves.corner.y))
                ++self->moves.elsewhere;
        }
        break;
    }
    case WM_SIZE:
        if (rules.content.cx != 0) UpdateScrollBars(window, rules, LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TestWindow MakeShapeShifter(ShapeShifter& shifter, RECT outer)
{
    static const ATOM windowClass = RegisterWindowClass(kShapeClass, ShapeShifterProc);
    HMENU menu = nullptr;
    if (shifter.rules.menuItems > 0) {
        menu = CreateMenu();
        for (int item = 1; item <= shifter.rules.menuItems; ++item)
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item),
                        (L"Menu " + std::to_wstring(item)).c_str());
    }
    HWND window =
        CreateWindowExW(0, MAKEINTATOM(windowClass), L"Shape shifter", WS_OVERLAPPEDWINDOW,
                        outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                        nullptr, menu, GetModuleHandleW(nullptr), &shifter);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    PumpMessages(50);
    shifter.moves = {0, 0, {WindowRect(window).left, WindowRect(window).top}};
    return TestWindow(window);
}

// Waits for the press to reach the window, then for its moves to stop.
void WaitForMovesToSettle(const Moves& moves, int before)
{
    ASSERT_TRUE(WaitUntil([&] { return moves.count > before; }));
    for (int seen = -1; seen != moves.count;) {
        seen = moves.count;
        PumpMessages(300);
    }
}

struct FitCase {
    const char* name;
    Rules rules;
    RECT start;  // outer
    SIZE wanted; // client
    bool exact;  // the window allows the wanted client size
    SIZE outer;  // when not exact: the outer size it must end at
};

void PrintTo(const FitCase& test, std::ostream* out)
{
    *out << test.name;
}

class ExactSizeTest : public HotkeyTest, public testing::WithParamInterface<FitCase> {};

TEST_P(ExactSizeTest, ComesOutExactInAFewMovesFromTheSameCornerAndASecondPressChangesNothing)
{
    const FitCase& test = GetParam();
    ShapeShifter shifter = {test.rules, {}};
    TestWindow window = MakeShapeShifter(shifter, test.start);
    ASSERT_NE(window.get(), nullptr);
    TypeSize(std::to_wstring(test.wanted.cx).c_str(), std::to_wstring(test.wanted.cy).c_str());
    PointAt(TitleBarPoint(window));

    PressHotkey('Z');
    ASSERT_NO_FATAL_FAILURE(WaitForMovesToSettle(shifter.moves, 0));
    const RECT after = WindowRect(window);
    const RECT client = ClientRect(window);
    if (test.exact) {
        EXPECT_TRUE(HasClientSize(window, test.wanted.cx, test.wanted.cy))
            << client.right << " x " << client.bottom;
    } else {
        EXPECT_EQ(after.right - after.left, test.outer.cx);
        EXPECT_EQ(after.bottom - after.top, test.outer.cy);
    }
    EXPECT_LE(shifter.moves.count, kMostMovesPerPress);
    EXPECT_EQ(shifter.moves.elsewhere, 0);
    EXPECT_EQ(after.left, test.start.left);
    EXPECT_EQ(after.top, test.start.top);

    const int movesBefore = shifter.moves.count;
    PressHotkey('Z');
    ASSERT_NO_FATAL_FAILURE(WaitForMovesToSettle(shifter.moves, movesBefore));
    const RECT again = WindowRect(window);
    EXPECT_TRUE(EqualRect(&after, &again))
        << again.right - again.left << " x " << again.bottom - again.top << " after "
        << after.right - after.left << " x " << after.bottom - after.top;
    EXPECT_TRUE(HasClientSize(window, client));
    EXPECT_LE(shifter.moves.count - movesBefore, kMostMovesPerPress);
}

const FitCase kFitCases[] = {
    {"MenuBarWrapsOntoMoreRows", MenuBar(14), {40, 40, 940, 240}, {220, 200}, true, {}},
    {"MenuBarUnwraps", MenuBar(14), {40, 40, 280, 440}, {900, 200}, true, {}},
    {"ScrollBarsAppear", ScrollingContent({600, 500}), {40, 40, 740, 640}, {300, 250}, true, {}},
    {"ScrollBarsVanish", ScrollingContent({600, 500}), {40, 40, 360, 330}, {600, 500}, true, {}},
    {"OneScrollBarAppears", ScrollingContent({600, 500}), {40, 40, 740, 640}, {450, 500}, true, {}},
    {"MinimumTrackSize",
     TrackLimits({300, 200}, {}),
     {40, 40, 540, 440},
     {100, 80},
     false,
     {300, 200}},
    {"MaximumTrackSize",
     TrackLimits({}, {600, 450}),
     {40, 40, 540, 440},
     {900, 700},
     false,
     {600, 450}},
};
INSTANTIATE_TEST_SUITE_P(Frames, ExactSizeTest, testing::ValuesIn(kFitCases),
                         [](const testing::TestParamInfo<FitCase>& info) {
                             return std::string(info.param.name);
                         });

// A frame 40 pixels wider below 400 pixels: a client width of 370 has no outer width at all.
// The search must stop in a few moves at the size that comes closest without cutting the
// client area short, and stay there on the next press.
TEST_F(HotkeyTest, AFrameThatFlipsWithTheSizeEndsPromptlyAtTheClosestSize)
{
    ShapeShifter shifter;
    shifter.rules.flipBelow = 400;
    TestWindow window = MakeShapeShifter(shifter, {40, 40, 640, 440});
    TypeSize(L"370", L"300");
    PointAt(TitleBarPoint(window));

    PressHotkey('Z');
    ASSERT_NO_FATAL_FAILURE(WaitForMovesToSettle(shifter.moves, 0));
    const RECT after = WindowRect(window);
    EXPECT_LE(shifter.moves.count, kMostMovesPerPress);
    EXPECT_EQ(shifter.moves.elsewhere, 0);
    EXPECT_EQ(ClientRect(window).bottom, 300);
    EXPECT_EQ(ClientRect(window).right, 370 + kFlipFrame);

    const int movesBefore = shifter.moves.count;
    PressHotkey('Z');
    ASSERT_NO_FATAL_FAILURE(WaitForMovesToSettle(shifter.moves, movesBefore));
    const RECT again = WindowRect(window);
    EXPECT_TRUE(EqualRect(&after, &again));
    EXPECT_LE(shifter.moves.count - movesBefore, kMostMovesPerPress);
}

} // namespace
