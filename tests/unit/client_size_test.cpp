#include "winops/client_size.h"
#include "winops/primitives.h"

#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::pair<LONG, LONG> Corner(HWND window)
{
    const POINT corner = PositionInParent(window);
    return {corner.x, corner.y};
}

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}
int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

TEST(PlacementForClientSizeTest, KeepsThePositionAndTheFrame)
{
    struct Case {
        const char* name;
        Placement current;
        ClientSize currentClient, wanted;
        Placement expected;
    };
    const std::vector<Case> cases = {
        {"shrink", {100, 50, 800, 600}, {784, 561}, {640, 480}, {100, 50, 656, 519}},
        {"grow", {-8, -8, 200, 100}, {184, 61}, {1920, 1080}, {-8, -8, 1936, 1119}},
        {"child", {10, 10, 104, 34}, {100, 30}, {200, 50}, {10, 10, 204, 54}},
        {"frame only", {0, 0, 800, 600}, {784, 561}, {0, 0}, {0, 0, 16, 39}},
        {"negative", {5, 5, 800, 600}, {784, 561}, {-20, -1}, {5, 5, -4, 38}},
        {"wraps", {0, 0, 16, 39}, {0, 0}, {INT_MAX, 0}, {0, 0, INT_MIN + 15, 39}},
    };
    for (const Case& c : cases) {
        Placement p = PlacementForClientSize(c.current, c.currentClient, c.wanted);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_EQ(p.width, c.expected.width) << c.name;
        EXPECT_EQ(p.height, c.expected.height) << c.name;
    }
}

// A window as the search meets it: the outer size it accepts for the one asked for, and the
// client size that outer size gives.
struct SimulatedWindow {
    std::function<ClientSize(ClientSize)> accept;
    std::function<ClientSize(ClientSize)> client;
};

struct SearchResult {
    ClientSize outer, client;
    int moves;
};

// A real window that behaves as a simulated one: it takes the outer size `accept` gives for the
// one asked (WM_WINDOWPOSCHANGING, no other limits) and leaves the client area `client` gives
// for it (WM_NCCALCSIZE). It counts the moves that asked it for a size.
struct Simulation {
    const SimulatedWindow* rules;
    int moves = 0;
    bool minimiseAtFirstMove = false; // its program minimises it as soon as it is moved
    bool minimising = false;
};

LRESULT CALLBACK SimulatedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Simulation*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->minimising) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_WINDOWPOSCHANGING: {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if ((position->flags & SWP_NOSIZE) != 0) break;
        ++self->moves;
        if (IsIconic(window)) break;
        const ClientSize taken = self->rules->accept({position->cx, position->cy});
        position->cx = taken.width;
        position->cy = taken.height;
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        if (self->minimiseAtFirstMove && self->moves == 1 && !IsIconic(window)) {
            self->minimising = true;
            ShowWindow(window, SW_SHOWMINNOACTIVE);
            self->minimising = false;
        }
        break;
    case WM_NCCALCSIZE: {
        if (IsIconic(window)) break;
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                            : reinterpret_cast<RECT*>(lParam);
        const ClientSize client =
            self->rules->client({rect->right - rect->left, rect->bottom - rect->top});
        rect->right = rect->left + std::max(0, client.width);
        rect->bottom = rect->top + std::max(0, client.height);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TestWindow MakeSimulatedWindow(Simulation& simulation, ClientSize outer)
{
    static const ATOM windowClass =
        RegisterWindowClass(L"GlimvaneSimulatedWindow", SimulatedWindowProc);
    // Hidden: sized without a trip to the display, and SetClientSize treats it as any other.
    HWND window =
        CreateWindowExW(0, MAKEINTATOM(windowClass), L"Simulated", WS_POPUP, 100, 50, outer.width,
                        outer.height, nullptr, nullptr, GetModuleHandleW(nullptr), &simulation);
    simulation.moves = 0;
    return TestWindow(window);
}

// What the real SetClientSize makes of the simulated window, started at the given outer size.
SearchResult Fit(const SimulatedWindow& rules, ClientSize outer, ClientSize wanted)
{
    Simulation simulation{&rules};
    TestWindow window = MakeSimulatedWindow(simulation, outer);
    EXPECT_TRUE(SetClientSize(window, wanted.width, wanted.height));
    const RECT rect = WindowRect(window), client = ClientRect(window);
    return {{Width(rect), Height(rect)}, {client.right, client.bottom}, simulation.moves};
}

ClientSize AsAsked(ClientSize asked)
{
    return asked;
}

TEST(ClientSizeSearchTest, EndsExactWhereTheWindowAllowsItAndPromptlyWhereItDoesNot)
{
    // 16 x 39 of frame, plus what each window adds.
    auto frame = [](int width, int height) {
        return [=](ClientSize outer) {
            return ClientSize{outer.width - 16 - width, outer.height - 39 - height};
        };
    };
    auto menuRows = [](ClientSize outer) { return 20 * ((699 + outer.width) / outer.width - 1); };
    struct Case {
        const char* name;
        SimulatedWindow window;
        ClientSize start, wanted;
        ClientSize outer, client; // where it ends
        int mostMoves;
    };
    const std::vector<Case> cases = {
        {"plain frame", {AsAsked, frame(0, 0)}, {800, 600}, {640, 480}, {656, 519}, {640, 480}, 1},
        {"menu bar wrapping",
         {AsAsked,
          [&](ClientSize outer) {
              return ClientSize{outer.width - 16, outer.height - 39 - menuRows(outer)};
          }},
         {900, 239},
         {220, 200},
         {236, 279},
         {220, 200},
         3},
        {"scroll bars coming",
         {AsAsked,
          [](ClientSize outer) {
              ClientSize client = {outer.width - 16, outer.height - 39};
              bool bars = client.width < 600 || client.height < 500;
              return bars ? ClientSize{client.width - 17, client.height - 17} : client;
          }},
         {800, 600},
         {300, 250},
         {333, 306},
         {300, 250},
         2},
        {"frame flipping",
         {AsAsked,
          [](ClientSize outer) {
              return ClientSize{outer.width - 16 - (outer.width < 400 ? 40 : 0), outer.height - 39};
          }},
         {600, 400},
         {370, 300},
         {426, 339},
         {410, 300},
         3},
        {"minimum size",
         {[](ClientSize asked) {
              return ClientSize{asked.width < 300 ? 300 : asked.width,
                                asked.height < 200 ? 200 : asked.height};
          },
          frame(0, 0)},
         {500, 400},
         {100, 80},
         {300, 200},
         {284, 161},
         2},
        // Sizes it gives nothing like the one asked: none comes closer than where it was, so a
        // last move takes it back there.
        {"never taking the size",
         {AsAsked,
          [](ClientSize outer) {
              return ClientSize{outer.width % 60, outer.height % 63};
          }},
         {500, 400},
         {67, 67},
         {500, 400},
         {20, 22},
         7},
        {"never settling",
         {AsAsked,
          [](ClientSize outer) {
              return ClientSize{outer.width % 97, outer.height % 89};
          }},
         {500, 400},
         {60, 50},
         {},
         {},
         7},
    };
    for (const Case& c : cases) {
        SearchResult result = Fit(c.window, c.start, c.wanted);
        EXPECT_LE(result.moves, c.mostMoves) << c.name;
        if (c.outer.width == 0) continue; // only the count of moves is of interest
        EXPECT_EQ(result.outer.width, c.outer.width) << c.name;
        EXPECT_EQ(result.outer.height, c.outer.height) << c.name;
        EXPECT_EQ(result.client.width, c.client.width) << c.name;
        EXPECT_EQ(result.client.height, c.client.height) << c.name;
        // Pressed again, the window stays where it is.
        SearchResult again = Fit(c.window, result.outer, c.wanted);
        EXPECT_TRUE(again.outer == result.outer) << c.name;
    }
}

// Windows that take only some client sizes: one that snaps to character cells or whole items,
// one that Windows scales for its DPI, one at its limit. Each ends at the nearest size it takes
// that cuts no direction short, in a few moves, and stays there when pressed again.
constexpr ClientSize kFrame = {16, 39};

TEST(ClientSizeSearchTest, EndsAtTheNearestSizeThatCutsNothingShort)
{
    // Client sizes rounded by `round` to steps of the given cells, the outer size following.
    auto snapping = [](ClientSize cell, auto round) {
        return SimulatedWindow{
            [=](ClientSize asked) {
                return ClientSize{round(asked.width - kFrame.width, cell.width) + kFrame.width,
                                  round(asked.height - kFrame.height, cell.height) + kFrame.height};
            },
            [=](ClientSize outer) {
                return ClientSize{outer.width - kFrame.width, outer.height - kFrame.height};
            }};
    };
    auto down = [](int size, int cell) { return size / cell * cell; };
    auto nearest = [](int size, int cell) { return (size + cell / 2) / cell * cell; };
    // A program that knows nothing of DPI, at the given scale: Windows keeps its sizes in its own
    // (logical) pixels and rounds each to physical ones.
    auto scaled = [](int dpi) {
        return SimulatedWindow{
            [=](ClientSize asked) {
                return ClientSize{MulDiv(MulDiv(asked.width, 96, dpi), dpi, 96),
                                  MulDiv(MulDiv(asked.height, 96, dpi), dpi, 96)};
            },
            [=](ClientSize outer) {
                return ClientSize{MulDiv(MulDiv(outer.width, 96, dpi) - 8, dpi, 96),
                                  MulDiv(MulDiv(outer.height, 96, dpi) - 26, dpi, 96)};
            }};
    };
    struct Case {
        const char* name;
        SimulatedWindow window;
        ClientSize wanted, client;
    };
    const std::vector<Case> cases = {
        {"terminal cells", snapping({8, 16}, down), {403, 301}, {408, 304}},
        {"exact on the cells", snapping({8, 16}, down), {400, 288}, {400, 288}},
        {"one pixel over a wide cell", snapping({10, 20}, down), {401, 221}, {410, 240}},
        {"growing onto cells", snapping({9, 18}, down), {1000, 700}, {1008, 702}},
        {"list box items", snapping({1, 13}, down), {250, 100}, {250, 104}},
        {"rounding to the nearest cell", snapping({8, 16}, nearest), {403, 298}, {408, 304}},
        {"scaled to 125 %", scaled(120), {402, 301}, {403, 301}},
        {"scaled to 150 %", scaled(144), {403, 301}, {404, 302}},
        {"scaled to 150 %, exact", scaled(144), {402, 300}, {402, 300}},
        {"at its largest",
         {[](ClientSize asked) {
              return ClientSize{asked.width > 600 ? 600 : asked.width,
                                asked.height > 400 ? 400 : asked.height};
          },
          [](ClientSize outer) {
              return ClientSize{outer.width - kFrame.width, outer.height - kFrame.height};
          }},
         {1000, 800},
         {584, 361}},
    };
    for (const Case& c : cases) {
        for (ClientSize start : {ClientSize{800, 600}, ClientSize{240, 200}}) {
            start = c.window.accept(start);
            SearchResult result = Fit(c.window, start, c.wanted);
            EXPECT_LE(result.moves, 7) << c.name;
            EXPECT_EQ(result.client.width, c.client.width) << c.name << " from " << start.width;
            EXPECT_EQ(result.client.height, c.client.height) << c.name << " from " << start.width;
            SearchResult again = Fit(c.window, result.outer, c.wanted);
            EXPECT_TRUE(again.outer == result.outer) << c.name;
        }
    }
}

constexpr RECT kOuter = {100, 50, 900, 650};

// Parents and owners outlive the window they hold.
struct Subject {
    TestWindow parent;
    TestWindow window;
    HWND child = nullptr;
    HWND Target() const { return child != nullptr ? child : window.get(); }
};

struct SubjectCase {
    const char* name;
    std::function<Subject()> make;
};

Subject TopLevelSubject()
{
    return Subject{{}, MakeTopLevel(kOuter)};
}

TEST(SetClientSizeTest, GivesExactClientSizeAndKeepsTheCorner)
{
    const std::vector<SubjectCase> cases = {
        {"top-level", TopLevelSubject},
        {"menu bar",
         [] {
             return Subject{{}, MakeTopLevel(kOuter, WS_OVERLAPPEDWINDOW, 0, nullptr, true)};
         }},
        {"child",
         [] {
             Subject s;
             s.parent = MakeTopLevel(kOuter);
             s.child = MakeChild(s.parent, L"EDIT", {10, 10, 110, 40}, WS_BORDER);
             return s;
         }},
        {"owned pop-up",
         [] {
             Subject s;
             s.parent = MakeTopLevel(kOuter);
             s.window = MakeTopLevel({300, 200, 500, 350}, WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0,
                                     s.parent);
             return s;
         }},
    };
    for (const SubjectCase& c : cases) {
        Subject s = c.make();
        HWND target = s.Target();
        ASSERT_NE(target, nullptr) << c.name;
        PumpMessages(20);
        const auto corner = Corner(target);

        EXPECT_TRUE(SetClientSize(target, 640, 480)) << c.name;
        PumpMessages(20);

        const RECT client = ClientRect(target);
        EXPECT_EQ(client.right, 640) << c.name;
        EXPECT_EQ(client.bottom, 480) << c.name;
        EXPECT_EQ(Corner(target), corner) << c.name;
    }
}

// A maximised window would keep filling the screen, still maximised, at whatever size it is
// given: it is restored, without being activated, and keeps the corner it had maximised (its
// frame hanging beyond the edges of the screen or of its parent), not its normal place.
TEST(SetClientSizeTest, RestoresAMaximisedWindowAndKeepsTheCornerItHadMaximised)
{
    const std::vector<SubjectCase> cases = {
        {"top-level", TopLevelSubject},
        {"child with a frame",
         [] {
             Subject s;
             s.parent = MakeTopLevel(kOuter);
             s.child = MakeChild(s.parent, L"EDIT", {60, 40, 360, 240}, WS_OVERLAPPEDWINDOW);
             return s;
         }},
    };
    for (const SubjectCase& c : cases) {
        Subject s = c.make();
        HWND target = s.Target();
        ShowWindow(target, SW_MAXIMIZE);
        TestWindow other = MakeTopLevel({600, 300, 800, 500}, WS_OVERLAPPEDWINDOW);
        ASSERT_TRUE(BringToForeground(other)) << c.name;
        PumpMessages(20);
        ASSERT_TRUE(IsZoomed(target)) << c.name;
        const auto corner = Corner(target);
        HWND foreground = GetForegroundWindow();

        EXPECT_TRUE(SetClientSize(target, 240, 160)) << c.name;
        PumpMessages(20);

        EXPECT_FALSE(IsZoomed(target)) << c.name;
        EXPECT_EQ(ClientRect(target).right, 240) << c.name;
        EXPECT_EQ(ClientRect(target).bottom, 160) << c.name;
        EXPECT_EQ(Corner(target), corner) << c.name;
        EXPECT_EQ(GetForegroundWindow(), foreground) << c.name;
    }
}

// Wine does not snap windows. As Windows documents it, a snapped window is arranged: it lies
// where the snap put it, and a restore puts it back at its place from before the snap.
struct SnapModel {
    HWND window;
    RECT beforeSnap;
    bool arranged;
    int restoredWith;
};
SnapModel snap = {};

BOOL WINAPI ModelIsArranged(HWND window)
{
    return window == snap.window && snap.arranged;
}

BOOL WINAPI ModelShow(HWND window, int command)
{
    if (window == snap.window && snap.arranged) {
        snap.arranged = false;
        snap.restoredWith = command;
        const RECT& r = snap.beforeSnap;
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return ShowWindow(window, command);
}

TEST(SetClientSizeTest, RestoresAnArrangedWindowAndKeepsTheCornerItHadArranged)
{
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Snapped to the right half of the screen, from a place of its own at the top left.
    const RECT snapped = {(work.left + work.right) / 2, work.top, work.right, work.bottom};
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const RECT beforeSnap = {width / 10, height / 10, width / 3, height / 3};
    TestWindow window = MakeTopLevel(snapped);
    snap = {window, beforeSnap, true, -1};

    SetWindowStateCalls({ModelIsArranged, ModelShow});
    EXPECT_TRUE(SetClientSize(window, 240, 160));
    SetWindowStateCalls(SystemWindowStateCalls());
    PumpMessages(20);

    EXPECT_FALSE(snap.arranged) << "restored first";
    EXPECT_EQ(snap.restoredWith, SW_SHOWNOACTIVATE);
    EXPECT_EQ(ClientRect(window).right, 240);
    EXPECT_EQ(ClientRect(window).bottom, 160);
    EXPECT_EQ(Corner(window), std::make_pair(snapped.left, snapped.top));
}

TEST(SetClientSizeTest, ZeroClientLeavesTheFrameOnly)
{
    TestWindow parent = MakeTopLevel(kOuter);
    TestWindow popup =
        MakeTopLevel({300, 200, 500, 350}, WS_POPUP | WS_CAPTION | WS_BORDER, 0, parent);
    HWND child = MakeChild(parent, L"STATIC", {10, 10, 110, 40}, WS_BORDER);
    for (HWND target : {child, popup.get()}) {
        const RECT window = WindowRect(target);
        const RECT client = ClientRect(target);
        const auto corner = Corner(target);

        EXPECT_TRUE(SetClientSize(target, 0, 0));
        PumpMessages(20);

        EXPECT_EQ(Width(WindowRect(target)), Width(window) - client.right);
        EXPECT_EQ(Height(WindowRect(target)), Height(window) - client.bottom);
        EXPECT_EQ(Corner(target), corner);
    }
}

TEST(SetClientSizeTest, LeavesMinimisedWindowAlone)
{
    TestWindow window = MakeTopLevel(kOuter);
    ShowWindow(window, SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(IsIconic(window));
    WINDOWPLACEMENT before = {};
    before.length = sizeof before;
    GetWindowPlacement(window, &before);

    EXPECT_FALSE(SetClientSize(window, 640, 480));
    PumpMessages(20);

    WINDOWPLACEMENT after = {};
    after.length = sizeof after;
    GetWindowPlacement(window, &after);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(EqualRect(&after.rcNormalPosition, &before.rcNormalPosition));
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(Width(WindowRect(window)), Width(kOuter));
    EXPECT_EQ(Height(WindowRect(window)), Height(kOuter));
}

// A window that its program minimises at the first move shows no client area to go by: no
// further move is made, and it stays minimised.
TEST(SetClientSizeTest, StopsWhenItsProgramMinimisesTheWindowMeanwhile)
{
    const SimulatedWindow rules = {AsAsked, [](ClientSize outer) {
                                       return ClientSize{outer.width - 16, outer.height - 39};
                                   }};
    Simulation simulation{&rules};
    simulation.minimiseAtFirstMove = true;
    TestWindow window = MakeSimulatedWindow(simulation, {800, 600});

    EXPECT_TRUE(SetClientSize(window, 333, 222));

    EXPECT_EQ(simulation.moves, 1);
    EXPECT_TRUE(IsIconic(window));
}

TEST(SetClientSizeTest, FailsForDestroyedWindow)
{
    HWND gone = MakeTopLevel(kOuter).get();
    ASSERT_FALSE(IsWindow(gone));
    EXPECT_FALSE(SetClientSize(gone, 640, 480));
}

} // namespace
