/*
 * Finds Glimvane's message boxes and controls from outside its process, and gives each test a
 * fresh Glimvane. Start drops any running process, starts a new one, and waits for its main window
 * to show and take the foreground. It then lets the keyboard state settle, so the first keys a
 * test sends reach Glimvane. TearDown ends the process by dropping it. Each control is found as
 * the child at a fixed, DPI-scaled corner of the main window's client area.
 */
#include "tests/e2e/probe.h"

#include <vector>

std::vector<HWND> BoxesOf(DWORD processId, const wchar_t* caption)
{
    // #32770 is the window class of dialog boxes, message boxes among them.
    return TopLevelWindowsOf(processId, L"#32770", caption);
}

HWND FindBox(DWORD processId, const wchar_t* caption, DWORD milliseconds)
{
    HWND found = nullptr;
    // The lambda keeps the first box it sees; if none appears in time, null is returned.
    WaitUntil(
        [&] {
            std::vector<HWND> boxes = BoxesOf(processId, caption);
            if (!boxes.empty()) found = boxes.front();
            return found != nullptr;
        },
        milliseconds);
    return found;
}

std::wstring HandleText(HWND window)
{
    // The handle is cut to its low 32 bits and read as signed, so a handle of 0x1234 gives "4660".
    return std::to_wstring(static_cast<std::int32_t>(reinterpret_cast<INT_PTR>(window)));
}

void GlimvaneTest::SetUp()
{
    Start();
}

void GlimvaneTest::Start()
{
    // The old process is dropped before the new one starts, so two of them never run side by side.
    glimvane.reset();
    glimvane = std::make_unique<Program>(L"glimvane.exe");
    ASSERT_TRUE(glimvane->started());
    mainWindow = glimvane->FindWindowOf(kMainClass, kMainCaption);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(mainWindow) != FALSE; }));
    // Keys sent before X has moved its focus to the new window can go astray.
    WaitUntil([&] { return GetForegroundWindow() == mainWindow; });
    LetTheKeyboardStateSettle();
}

void GlimvaneTest::TearDown()
{
    glimvane.reset();
}

HWND GlimvaneTest::ControlAt(int x, int y) const
{
    const int dpi = static_cast<int>(GetDpiForWindow(mainWindow));
    // MulDiv rounds the scaled place: at 144 dpi, (56, 24) becomes (84, 36).
    return ChildAt(mainWindow, MulDiv(x, dpi, 96), MulDiv(y, dpi, 96));
}
HWND GlimvaneTest::WidthBox() const
{
    return ControlAt(56, 24);
}
HWND GlimvaneTest::HeightBox() const
{
    return ControlAt(112, 24);
}
HWND GlimvaneTest::TargetBox() const
{
    return ControlAt(56, 56);
}
HWND GlimvaneTest::ResizeButton() const
{
    return ControlAt(176, 24);
}
HWND GlimvaneTest::ShowHideButton() const
{
    return ControlAt(176, 56);
}
