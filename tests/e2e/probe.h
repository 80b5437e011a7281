#pragma once

// Starts the real glimvane.exe as a process of its own and finds its windows from outside.

#include "tests/common/program.h"
#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The message boxes (class #32770) of the process with the given caption, as they are now.
std::vector<HWND> BoxesOf(DWORD processId, const wchar_t* caption);
// The first of them, waiting for one to appear; null when none did in time.
HWND FindBox(DWORD processId, const wchar_t* caption, DWORD milliseconds = 3000);

// What Glimvane writes into its target box: the handle's 32 bits as a signed number.
std::wstring HandleText(HWND window);

// Each test gets a freshly started Glimvane and its main window.
class GlimvaneTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Starts Glimvane (again, ending the one that runs) and waits for its main window.
    void Start();

    // The controls, found by their place in the main window: the 96-dpi place, scaled to the
    // window's DPI as Glimvane lays it out.
    HWND ControlAt(int x, int y) const;
    HWND WidthBox() const;
    HWND HeightBox() const;
    HWND TargetBox() const;
    HWND ResizeButton() const;
    HWND ShowHideButton() const;

    std::unique_ptr<Program> glimvane;
    HWND mainWindow = nullptr;
};

inline constexpr wchar_t kMainCaption[] = L"Glimvane";
inline constexpr wchar_t kMainClass[] = L"GlimvaneMain";
