#include "shell/main_window_dpi.h"

#include "base/user32_function.h"
#include "shell/main_window_layout.h"

namespace layout = main_window_layout;

namespace {
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetDpiForSystemFunction = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// Looked up at run time: the three exist from Windows 10 version 1607 on.
const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
const auto getDpiForSystem = User32Function<GetDpiForSystemFunction>("GetDpiForSystem");
const auto adjustWindowRectExForDpi =
    User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");

// The primary monitor's DPI when the user signed in, for which Windows makes the stock fonts.
UINT SystemDpi()
{
    if (getDpiForSystem != nullptr) return getDpiForSystem();
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : layout::kLayoutDpi;
}

// What the frame and title bar add to the client size at `dpi`.
SIZE FrameSize(UINT dpi)
{
    RECT frame = {};
    // Before Windows 10 version 1607 the system draws every frame with its own metrics.
    if (adjustWindowRectExForDpi == nullptr ||
        !adjustWindowRectExForDpi(&frame, layout::kStyle, FALSE, 0, dpi)) {
        frame = {};
        AdjustWindowRectEx(&frame, layout::kStyle, FALSE, 0);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}
} // namespace

UINT DpiOfWindow(HWND window)
{
    UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
    return dpi != 0 ? dpi : SystemDpi();
}

SIZE MainWindowOuterSize(UINT dpi)
{
    return layout::OuterSize(dpi, FrameSize(layout::kLayoutDpi), FrameSize(dpi));
}

DpiFont::DpiFont(UINT dpi)
{
    LOGFONTW font = {};
    if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) != sizeof font) return;
    LONG height = layout::FontHeight(font.lfHeight, SystemDpi(), dpi);
    if (height == font.lfHeight) return;
    font.lfHeight = height;
    scaled_.reset(CreateFontIndirectW(&font));
}

HFONT DpiFont::get() const
{
    return scaled_ ? scaled_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}
