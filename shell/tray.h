#pragma once

// The notification-area icon, its menu, and closing to the tray.

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <span>
#include <string_view>

inline constexpr UINT kTrayCallbackMessage = WM_APP + 100;
inline constexpr UINT kTrayIconId = 100;
inline constexpr wchar_t kTrayTip[] = L"Glimvane";

// What a mouse action on the icon means; anything else is kTrayNone.
enum TrayType : int {
    kTrayNone = 0,
    kTrayLeftClick = 1,
    kTrayDoubleClick = 2,
    kTrayRightClick = 3
};
TrayType TrayTypeFromMouseMessage(UINT mouseMessage);

// An icon made from the bytes of an icon file, `side` pixels square (0: the image's own size);
// null when none can be made.
HICON IconFromFileData(std::span<const uint8_t> file, int side = 0);

// The tip as the notification record holds it: the start of `tip`, cut so that it fits with room
// to spare, never between the two halves of a surrogate pair.
std::wstring_view TrayTipText(std::wstring_view tip);

// Puts up, changes or removes the window's icon, drawn at the notification area's size for its
// DPI. Icon data from which no icon can be made removes it. A notification area that refuses the
// icon (not there yet, or too busy to answer) is asked again on a timer, until it takes it.
void SetTrayIcon(HWND window, std::span<const uint8_t> iconData, std::wstring_view tip);
void PutUpTrayIcon(HWND window);  // Glimvane's own icon and tip
void RemoveTrayIcon(HWND window); // when the window goes
UINT TaskbarCreatedMessage();     // a new notification area wants the icon again

// How a window's message filter is changed: ChangeWindowMessageFilterEx, or what a test puts in
// its place to see what the window lets through; null puts the system's back.
using ChangeMessageFilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
void SetChangeMessageFilter(ChangeMessageFilterFunction change);
// How the notification area is told of the icon (Shell_NotifyIconW), and the DPI it is drawn at
// (its taskbar's), or what a test puts in their place; null puts the system's back.
using NotifyIconFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
void SetNotifyIcon(NotifyIconFunction notify, UINT (*dpi)() = nullptr);

bool OnCloseQuery();
void OnTrayEvent(TrayType trayType);
LRESULT OnQueryEndSession(HWND window, WPARAM wParam, LPARAM lParam);
void OnEndSession(WPARAM sessionEnding);
