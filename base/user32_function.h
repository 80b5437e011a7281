#pragma once

// A function of user32 that not every version of Windows has (or that is not documented), looked
// up at run time: null where this system has none. Imported, it would keep Glimvane from starting
// on any system without it.

#include <windows.h>

template <typename Function>
Function User32Function(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
