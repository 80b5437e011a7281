/*
 * Turns the 96-dpi layout into pixels at a window's DPI. Every function goes through Scaled, so
 * all rounding is MulDiv's, and edges are scaled rather than widths.
 */
#include "shell/main_window_layout.h"

namespace main_window_layout {

int Scaled(int length, UINT dpi)
{
    return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

RECT ControlRect(const Control& control, UINT dpi)
{
    return {Scaled(control.x, dpi), Scaled(control.y, dpi), Scaled(control.x + control.width, dpi),
            Scaled(control.y + control.height, dpi)};
}

SIZE ClientSize(UINT dpi, SIZE frameAt96)
{
    return {Scaled(kWidth - frameAt96.cx, dpi), Scaled(kHeight - frameAt96.cy, dpi)};
}

SIZE OuterSize(UINT dpi, SIZE frameAt96, SIZE frameAtDpi)
{
    SIZE client = ClientSize(dpi, frameAt96);
    return {client.cx + frameAtDpi.cx, client.cy + frameAtDpi.cy};
}

LONG FontHeight(LONG stockHeight, UINT stockDpi, UINT dpi)
{
    // Otherwise the height goes back to 96 dpi first. A stock -11 at 96 dpi, shown at 144, gives
    // Scaled(-11, 144) = -16.5, which rounds to -17.
    if (dpi == stockDpi) return stockHeight;
    return Scaled(MulDiv(stockHeight, static_cast<int>(kLayoutDpi), static_cast<int>(stockDpi)),
                  dpi);
}

} // namespace main_window_layout
