#pragma once

// The main window at the DPI of its monitor: what the system says of DPIs, and the font that
// goes with one. Glimvane declares itself per-monitor aware, so every DPI here is the real one
// and every size physical pixels.

#include "shell/scoped.h"

#include <windows.h>

// The DPI the window is shown at: its monitor's where Windows tells it (Windows 10 version 1607
// on), else the system's.
UINT DpiOfWindow(HWND window);

// The main window's outer size at `dpi`: the layout's client area scaled, in the frame that
// Windows draws at that DPI.
SIZE MainWindowOuterSize(UINT dpi);

// The font of the main window and its controls at one DPI: the stock font itself at the DPI the
// system made it for, else a copy of it scaled, owned here.
class DpiFont {
  public:
    DpiFont() = default;
    explicit DpiFont(UINT dpi);

    HFONT get() const;

  private:
    ScopedFont scaled_;
};
