#include "winops/cursor.h"

#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// Topmost, so that nothing else on the screen covers the points the tests aim at.
TestWindow MakeUncovered()
{
    return MakeTopLevel({300, 150, 700, 450}, WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST);
}

POINT Centre(HWND window)
{
    const RECT rect = WindowRect(window);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

HWND WindowUnderCursorAt(POINT point)
{
    SetCursorPos(point.x, point.y);
    PumpMessages(10);
    std::optional<HWND> found = WindowUnderCursor();
    EXPECT_TRUE(found.has_value()) << "the cursor's position was not read";
    return found.value_or(nullptr);
}

// Stand-ins for GetCursorPos: one that reports a fixed point wherever the pointer is, and one
// that fails as it does while another desktop (the lock screen, an elevation prompt) has the
// input, leaving the point as it was.
POINT reportedPosition = {};
BOOL WINAPI ReportedPosition(POINT* point)
{
    *point = reportedPosition;
    return TRUE;
}
BOOL WINAPI NoPosition(POINT*)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

std::optional<HWND> WindowUnderCursorFrom(CursorPositionFunction source)
{
    SetCursorPositionSource(source);
    std::optional<HWND> found = WindowUnderCursor();
    SetCursorPositionSource(nullptr);
    return found;
}

TEST(WindowUnderCursorTest, ControlInsideWindow)
{
    TestWindow window = MakeUncovered();
    HWND button = MakeChild(window, L"BUTTON", {20, 20, 120, 50});

    EXPECT_EQ(WindowUnderCursorAt(Centre(button)), button);
}

TEST(WindowUnderCursorTest, NoWindowAtAllWhileTheCursorPositionCannotBeRead)
{
    // A window at the screen's origin, where an unread position would point.
    TestWindow atOrigin = MakeTopLevel({0, 0, 400, 300}, WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST);
    HWND button = MakeChild(atOrigin, L"BUTTON", {20, 20, 120, 50});
    ASSERT_EQ(WindowFromPoint({0, 0}), atOrigin.get());
    SetCursorPos(Centre(button).x, Centre(button).y);
    PumpMessages(10);

    reportedPosition = {1, 1};
    EXPECT_EQ(WindowUnderCursorFrom(ReportedPosition), std::optional<HWND>(atOrigin.get()));
    EXPECT_FALSE(WindowUnderCursorFrom(NoPosition).has_value());
    // The pointer itself is still read by default.
    EXPECT_EQ(WindowUnderCursor(), std::optional<HWND>(button));
}

TEST(WindowUnderCursorTest, TitleBarGivesTopLevelWindow)
{
    TestWindow window = MakeUncovered();
    MakeChild(window, L"BUTTON", {0, 0, 400, 300});
    POINT clientCorner = {0, 0};
    ClientToScreen(window, &clientCorner);
    const POINT titleBar = {Centre(window).x, clientCorner.y - GetSystemMetrics(SM_CYCAPTION) / 2};

    EXPECT_EQ(WindowUnderCursorAt(titleBar), window.get());
}

// From the thread that owns a group box, WindowFromPoint skips it (it answers HTTRANSPARENT);
// from any other thread, as from another program, the group box hides what lies beneath it.
template <class Find> HWND OnOtherThread(Find find, POINT point)
{
    std::atomic<HWND> found{nullptr};
    std::atomic<bool> done{false};
    std::thread finder([&] {
        found = find(point);
        done = true;
    });
    WaitUntil([&] { return done.load(); });
    finder.join();
    return found;
}

TEST(WindowUnderCursorTest, SmallerSiblingBeneathGroupBox)
{
    TestWindow window = MakeUncovered();
    HWND group = MakeChild(window, L"BUTTON", {10, 10, 310, 210}, BS_GROUPBOX);
    HWND control = MakeChild(window, L"BUTTON", {50, 50, 150, 80});
    // Smaller still, but hidden or away from the cursor.
    HWND hidden = MakeChild(window, L"BUTTON", {80, 55, 120, 75});
    ShowWindow(hidden, SW_HIDE);
    MakeChild(window, L"BUTTON", {200, 150, 220, 170});
    // Larger, and lower still.
    HWND below = MakeChild(window, L"STATIC", {0, 0, 400, 300});
    for (HWND lower : {below, hidden, control})
        SetWindowPos(lower, group, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const POINT point = Centre(control);
    ASSERT_EQ(OnOtherThread([](POINT at) { return WindowFromPoint(at); }, point), group);

    EXPECT_EQ(OnOtherThread([](POINT at) { return WindowUnderCursorAt(at); }, point), control);
}

// A ghost as Windows shows one over a window that stopped answering: a top-level window of class
// "Ghost" covering it. User32's HungWindowFromGhostWindow maps a ghost it made to the hung window,
// and anything else to null; the stand-in maps the ghost it is told of to the window it is told.
HWND ghostOf = nullptr, hungBehindGhost = nullptr;
HWND WINAPI HungWindowFromGhost(HWND ghost)
{
    return ghost == ghostOf ? hungBehindGhost : nullptr;
}

TEST(WindowUnderCursorTest, AGhostStandsForTheHungWindowOrForNothing)
{
    static const ATOM ghostClass = RegisterWindowClass(L"Ghost", DefWindowProcW);
    ASSERT_NE(ghostClass, 0);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const RECT place = {width / 4, height / 4, width / 2, height / 2};
    TestWindow hung = MakeTopLevel(place, WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST);
    TestWindow ghost(CreateWindowExW(WS_EX_TOPMOST, L"Ghost", L"Test window (Not Responding)",
                                     WS_OVERLAPPEDWINDOW | WS_VISIBLE, place.left, place.top,
                                     place.right - place.left, place.bottom - place.top, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr));
    TestWindow plain = MakeTopLevel({width / 2 + 20, height / 4, width / 2 + 220, height / 2},
                                    WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST);
    ASSERT_EQ(WindowFromPoint(Centre(hung)), ghost.get());

    struct Case {
        const char* name;
        HWND at, mappedTo; // what the stand-in maps the ghost to
        std::optional<HWND> expected;
    };
    const Case cases[] = {
        {"a plain window is itself", plain, hung, plain.get()},
        {"a ghost is the hung window", ghost, hung, hung.get()},
        {"a ghost that cannot be mapped is nothing", ghost, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        ghostOf = ghost;
        hungBehindGhost = c.mappedTo;
        SetHungWindowSource(HungWindowFromGhost);
        reportedPosition = Centre(c.at);
        const std::optional<HWND> found = WindowUnderCursorFrom(ReportedPosition);
        SetHungWindowSource(nullptr);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(WindowUnderCursorTest, AwayFromOurWindowsGivesTheWindowThatIsThere)
{
    TestWindow window = MakeUncovered();
    // The screen's far corner, away from our window: the desktop under Wine, the taskbar or
    // the desktop's icons on Windows. What lies there is asked from another thread, as another
    // program would see it.
    const POINT corner = {GetSystemMetrics(SM_CXSCREEN) - 16, GetSystemMetrics(SM_CYSCREEN) - 18};
    const HWND there = OnOtherThread([](POINT at) { return WindowFromPoint(at); }, corner);
    ASSERT_NE(there, nullptr);

    HWND found = WindowUnderCursorAt(corner);

    EXPECT_EQ(found, there);
    EXPECT_NE(found, window.get());
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    EXPECT_NE(process, GetCurrentProcessId());
}

} // namespace
