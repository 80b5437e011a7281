#pragma once

// One thread at a time acts on a window. A command aimed at a window that another thread is
// already acting on (one that does not answer holds that thread up) hands its work over and
// returns at once, instead of holding a thread of its own; the acting thread carries it out once
// the window has answered.

#include "winops/client_size.h"

#include <windows.h>

#include <optional>

struct WindowWork {
    std::optional<ClientSize> clientSize; // the latest size asked for
    int toggles = 0;                      // show/hide presses: an even number cancels out
    std::optional<BYTE> alpha;            // the latest opacity asked for
};

void ActOnWindow(HWND target, WindowWork work);
