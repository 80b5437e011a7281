// A plain window in a process of its own, standing in for another program's window. Arguments:
// the window's outer rectangle as left top right bottom. It runs until it is ended.

#include "tests/common/test_windows.h"

#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count != 5) return 2;
    RECT outer = {std::stoi(arguments[1]), std::stoi(arguments[2]), std::stoi(arguments[3]),
                  std::stoi(arguments[4])};
    TestWindow window = MakeTopLevel(outer);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
