// The empty window with what Glimvane's look asks of Wine: Glimvane's manifest (common controls
// 6, so the system's visual styles) and an edit box and a button with Chinese text in the
// standard GUI font. Weighed against the empty window, it shows what those cost under Wine
// alone; weighed against Glimvane, what Glimvane adds of its own.

#include "stand_in.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    HWND window = stand_in::CreateWindowLikeGlimvanes(instance, L"GlimvaneStyled", L"Styled",
                                                      stand_in::WindowProc);
    if (window == nullptr) return 1;
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                56, 24, 48, 24, window, nullptr, instance, nullptr);
    HWND button = CreateWindowExW(0, L"BUTTON", L"隐藏/显示(Alt+X)",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 176, 56, 120,
                                  24, window, nullptr, instance, nullptr);
    if (edit == nullptr || button == nullptr) return 1;
    LPARAM font = reinterpret_cast<LPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(edit, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    SendMessageW(button, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return stand_in::Run(window);
}
