// The kinds of windows real programs have, and the timing of a busy desktop: windows that snap
// their size, per-pixel layered windows, programs that change their own windows meanwhile, a
// Glimvane killed while its work still waits on a window, and windows that hang inside the very
// calls that give them back. None may be lost or damaged.

#include "tests/e2e/probe_targets.h"
#include "winops/window_marks.h"

#include <atomic>
#include <string>

namespace {
// Client sizes that a terminal takes: whole character cells.
constexpr SIZE kCell = {8, 16};

// The size changes the terminal saw, so that a test knows a press reached it.
std::atomic<int> terminalMoves{0};

// Rounds the client area of every size change down to whole cells, as terminals do.
LRESULT CALLBACK TerminalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING) {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if ((position->flags & SWP_NOSIZE) == 0) {
            ++terminalMoves;
            RECT outer = WindowRect(window), client = ClientRect(window);
            SIZE frame = {outer.right - outer.left - client.right,
                          outer.bottom - outer.top - client.bottom};
            position->cx = (position->cx - frame.cx) / kCell.cx * kCell.cx + frame.cx;
            position->cy = (position->cy - frame.cy) / kCell.cy * kCell.cy + frame.cy;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TestWindow MakeWindowOfClass(const wchar_t* className, WNDPROC procedure, RECT outer,
                             DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0)
{
    RegisterWindowClass(className, procedure);
    HWND window = CreateWindowExW(exStyle, className, L"Window kind", style, outer.left, outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    PumpMessages(50);
    return TestWindow(window);
}

// Draws the window's whole picture, half-transparent green, with per-pixel alpha as such
// programs do; whether UpdateLayeredWindow took it.
bool DrawPerPixel(HWND window)
{
    RECT outer = WindowRect(window);
    SIZE size = {outer.right - outer.left, outer.bottom - outer.top};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (LONG i = 0; i < size.cx * size.cy; ++i)
        static_cast<DWORD*>(bits)[i] = 0x80008000; // premultiplied: alpha 128, green 128
    HGDIOBJ old = SelectObject(memory, bitmap);
    POINT from = {0, 0}, to = {outer.left, outer.top};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL drawn =
        UpdateLayeredWindow(window, screen, &to, &size, memory, &from, 0, &blend, ULW_ALPHA);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return drawn != FALSE;
}

TestWindow MakePerPixelWindow(RECT outer)
{
    TestWindow window =
        MakeWindowOfClass(L"GlimvaneProbePerPixel", DefWindowProcW, outer, WS_POPUP, WS_EX_LAYERED);
    DrawPerPixel(window);
    return window;
}

// A window on a thread of its own that hangs inside one message when told to, for as long as
// the test holds it, as programs do that block in their handlers.
class HangingWindow {
  public:
    explicit HangingWindow(RECT outer) : outer_(outer)
    {
        thread_ = CreateThread(nullptr, 0, Run, this, 0, &threadId_);
        WaitForSingleObject(created_, 5000);
    }
    HangingWindow(const HangingWindow&) = delete;
    HangingWindow& operator=(const HangingWindow&) = delete;
    ~HangingWindow()
    {
        SetEvent(release_);
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        WaitForSingleObject(thread_, 5000);
        for (HANDLE handle : {thread_, created_, release_})
            CloseHandle(handle);
    }

    HWND get() const { return window_; }
    // The next time the message arrives (WM_SHOWWINDOW: the next show), the window's thread
    // stops in it until released.
    void HangIn(UINT message) { hangIn_ = message; }
    void Release() { SetEvent(release_); }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<HangingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == self->hangIn_ &&
            (message != WM_SHOWWINDOW || wParam != FALSE)) {
            self->hangIn_ = 0;
            WaitForSingleObject(self->release_, 15000);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static DWORD WINAPI Run(LPVOID parameter)
    {
        auto* self = static_cast<HangingWindow*>(parameter);
        TestWindow window = MakeWindowOfClass(L"GlimvaneProbeHanging", Procedure, self->outer_);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
        SetEvent(self->created_);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        return 0;
    }

    RECT outer_;
    std::atomic<UINT> hangIn_{0};
    HANDLE created_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

class WindowKindsTest : public HotkeyTest {
  protected:
    // Alt+Z over the window's client area (a control's own area for a control).
    void ResizeWithAltZ(HWND window, int width, int height)
    {
        TypeSize(std::to_wstring(width).c_str(), std::to_wstring(height).c_str());
        PointAt(CentreOf(window));
        const RECT before = WindowRect(window);
        PressHotkey('Z');
        // A second press may end where the first did: then only time tells that it is over.
        WaitUntil(
            [&] {
                RECT now = WindowRect(window);
                return !EqualRect(&now, &before);
            },
            1000);
        PumpMessages(300);
    }

    void EndOrphaningNothing()
    {
        PostMessageW(mainWindow, WM_COMMAND, kExitCommand, 0);
        ASSERT_EQ(glimvane->WaitForExit(3000), 0u);
    }
};

TEST_F(WindowKindsTest, WindowsThatSnapTheirSizeEndAtTheNearestSizeThatCutsNothingShort)
{
    TestWindow terminal = MakeWindowOfClass(L"GlimvaneProbeTerminal", TerminalProc, TargetPlace());
    ASSERT_NO_FATAL_FAILURE(ResizeWithAltZ(terminal, 403, 301));
    EXPECT_TRUE(HasClientSize(terminal, 408, 304))
        << ClientRect(terminal).right << " x " << ClientRect(terminal).bottom;
    const RECT after = WindowRect(terminal);
    // The second press ends where the first did: only the moves the window saw tell that it was
    // handled at all.
    const int movesBefore = terminalMoves;
    PointAt(CentreOf(terminal));
    PressHotkey('Z');
    ASSERT_TRUE(WaitUntil([&] { return terminalMoves > movesBefore; }))
        << "the second press never reached the window";
    for (int seen = -1; seen != terminalMoves;) {
        seen = terminalMoves;
        PumpMessages(300);
    }
    RECT again = WindowRect(terminal);
    EXPECT_TRUE(EqualRect(&after, &again));

    // A list box shows whole items only: its height is cut down to them.
    TestWindow parent = MakeTopLevel(OtherPlace());
    HWND list = MakeChild(parent, L"LISTBOX", {10, 10, 210, 110}, WS_BORDER | LBS_NOTIFY);
    for (int item = 0; item < 3; ++item)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
    const int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 1);
    const int wanted = 5 * itemHeight + 1;
    ASSERT_NO_FATAL_FAILURE(ResizeWithAltZ(list, 150, wanted));
    EXPECT_EQ(ClientRect(list).right, 150);
    EXPECT_EQ(ClientRect(list).bottom, 6 * itemHeight);
}

// What the window's own program changed meanwhile stays: its extended style, and layered
// attributes that it set itself. Whatever way Glimvane ends.
enum class End { ExitItem, KillAndStartAgain, Crash };

class OwnChangesTest : public WindowKindsTest, public testing::WithParamInterface<End> {};

TEST_P(OwnChangesTest, StayWhenGlimvaneGivesItsOwnBack)
{
    TestWindow styled = MakeTopLevel(TargetPlace());
    TestWindow selfFading = MakeTopLevel(OtherPlace());
    const LONG style = ExStyle(styled);
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(styled));
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(selfFading));
    // Their programs change them meanwhile: one takes dropped files and becomes a tool window,
    // the other fades itself.
    const LONG added = WS_EX_ACCEPTFILES | WS_EX_TOOLWINDOW;
    SetWindowLongW(styled, GWL_EXSTYLE, ExStyle(styled) | added);
    SetLayeredWindowAttributes(selfFading, 0, 180, LWA_ALPHA);

    switch (GetParam()) {
    case End::ExitItem:
        ASSERT_NO_FATAL_FAILURE(EndOrphaningNothing());
        break;
    case End::KillAndStartAgain:
        Kill(*glimvane);
        ASSERT_NO_FATAL_FAILURE(Start());
        break;
    case End::Crash:
        ASSERT_TRUE(Crash(*glimvane));
        EXPECT_EQ(glimvane->WaitForExit(), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        break;
    }
    EXPECT_TRUE(WaitUntil([&] { return MarksOn(styled) == 0 && MarksOn(selfFading) == 0; }));
    EXPECT_EQ(ExStyle(styled), style | added) << std::hex << ExStyle(styled);
    EXPECT_EQ(Alpha(styled), -1);
    EXPECT_EQ(Alpha(selfFading), 180);
}

std::string EndName(const testing::TestParamInfo<End>& info)
{
    const char* names[] = {"ExitItem", "KillAndStartAgain", "Crash"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ends, OwnChangesTest,
                         testing::Values(End::ExitItem, End::KillAndStartAgain, End::Crash),
                         EndName);

TEST_F(WindowKindsTest, PerPixelLayeredWindowsKeepDrawingThemselves)
{
    TestWindow perPixel = MakePerPixelWindow(TargetPlace());
    TestWindow ordinary = MakeTopLevel(OtherPlace());
    ASSERT_TRUE(DrawPerPixel(perPixel));
    PressOn(perPixel, VK_DOWN);
    PressOn(perPixel, VK_DOWN);
    // The same press on an ordinary window, after those: once it has faded that window, the
    // presses before it were handled too.
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(ordinary));
    PumpMessages(200);
    EXPECT_TRUE(DrawPerPixel(perPixel));
    EXPECT_EQ(MarksOn(perPixel), 0);
    ASSERT_NO_FATAL_FAILURE(EndOrphaningNothing());
    EXPECT_TRUE(DrawPerPixel(perPixel));
}

// A window that a run of an earlier Glimvane faded and left so, before it was killed: its program
// can no longer draw it until its layered style is set anew, which the next start does.
TEST_F(WindowKindsTest, AStartMendsAPerPixelWindowThatAKilledRunFaded)
{
    TestWindow perPixel = MakePerPixelWindow(TargetPlace());
    Program gone(L"target_app.exe", L"900 400 1000 500");
    FILETIME started, unused[3];
    ASSERT_TRUE(GetProcessTimes(gone.handle(), &started, &unused[0], &unused[1], &unused[2]));
    Kill(gone);

    SetLayeredWindowAttributes(perPixel, 0, 205, LWA_ALPHA);
    ASSERT_FALSE(DrawPerPixel(perPixel));
    auto mark = [&](const wchar_t* name, uint32_t value) {
        SetPropW(perPixel, name, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value)));
    };
    mark(window_mark::kState, mark_state::kLookSaved);
    mark(window_mark::kExStyle, static_cast<uint32_t>(ExStyle(perPixel)));
    mark(window_mark::kProcess, gone.id());
    mark(window_mark::kStartLow, started.dwLowDateTime);
    mark(window_mark::kStartHigh, started.dwHighDateTime);

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return MarksOn(perPixel) == 0; }));
    EXPECT_TRUE(DrawPerPixel(perPixel));
    EXPECT_NE(ExStyle(perPixel) & WS_EX_LAYERED, 0);
}

TEST_F(WindowKindsTest, AWindowItsOwnProgramShowedAgainIsNoLongerGlimvanes)
{
    TestWindow window = MakeTopLevel(TargetPlace());
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(window));
    // Its program shows it, and later hides it again in its own tray. Where Windows does not
    // report the show, only Glimvane's look a few times a second notices it: the window stays
    // shown until Glimvane has.
    ShowWindow(window, SW_SHOWNA);
    ASSERT_TRUE(WaitUntil([&] { return MarksOn(window) == 0; }, 5000))
        << "the show was never noticed";
    ShowWindow(window, SW_HIDE);
    PumpMessages(300);
    EXPECT_EQ(MarksOn(window), 0);

    ASSERT_NO_FATAL_FAILURE(EndOrphaningNothing());
    PumpMessages(300);
    EXPECT_FALSE(IsWindowVisible(window));
}

// Alt+X or Alt+Down waits on a window that does not answer; Glimvane is killed meanwhile and
// started again while the window still does not answer. What the dead run asked is carried out
// when the window wakes, after the start gave the window back: the window must still come back
// whole.
class PendingWorkTest : public WindowKindsTest, public testing::WithParamInterface<WORD> {};

TEST_P(PendingWorkTest, OfAKilledRunCannotLoseOrDamageTheWindow)
{
    StalledWindow sleepy(TargetPlace(), false);
    ASSERT_NE(sleepy.get(), nullptr);
    const LONG style = ExStyle(sleepy.get());
    sleepy.Stall();
    PressOn(sleepy.get(), GetParam());
    ASSERT_TRUE(WaitUntil([&] { return MarksOn(sleepy.get()) > 0; }));
    PumpMessages(200);
    Kill(*glimvane);

    ASSERT_NO_FATAL_FAILURE(Start());
    PumpMessages(500);
    sleepy.Release();
    PumpMessages(1000);
    EXPECT_TRUE(WaitUntil([&] {
        return IsWindowVisible(sleepy.get()) && ExStyle(sleepy.get()) == style &&
               MarksOn(sleepy.get()) == 0;
    })) << std::hex
        << ExStyle(sleepy.get());
    EXPECT_EQ(Alpha(sleepy.get()), -1);
}

INSTANTIATE_TEST_SUITE_P(Hotkeys, PendingWorkTest, testing::Values(WORD{'X'}, WORD{VK_DOWN}),
                         [](const testing::TestParamInfo<WORD>& info) {
                             return std::string(info.param == 'X' ? "Hide" : "Fade");
                         });

// A window answers when asked whether it does, then hangs inside the call that gives it back:
// no end waits for it, and what was left is finished once it answers and at the next start.
class HangingInsideTest : public WindowKindsTest, public testing::WithParamInterface<UINT> {};

TEST_P(HangingInsideTest, NoEndWaitsForIt)
{
    HangingWindow hanging(TargetPlace());
    ASSERT_NE(hanging.get(), nullptr);
    const LONG style = ExStyle(hanging.get());
    ASSERT_NO_FATAL_FAILURE(HideWithAltX(hanging.get()));
    ASSERT_NO_FATAL_FAILURE(FadeWithAltDown(hanging.get()));

    hanging.HangIn(GetParam());
    ASSERT_NO_FATAL_FAILURE(EndOrphaningNothing());
    hanging.Release();
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(hanging.get()) != FALSE; }));
    const int alpha = Alpha(hanging.get());
    EXPECT_TRUE(alpha == -1 || alpha == 255) << alpha;

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return ExStyle(hanging.get()) == style; }))
        << std::hex << ExStyle(hanging.get());
    EXPECT_TRUE(WaitUntil([&] { return MarksOn(hanging.get()) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Messages, HangingInsideTest,
                         testing::Values(UINT{WM_SHOWWINDOW}, UINT{WM_STYLECHANGING}),
                         [](const testing::TestParamInfo<UINT>& info) {
                             return std::string(info.param == WM_SHOWWINDOW ? "ShowWindow"
                                                                            : "StyleChanging");
                         });

} // namespace
