#include "shell/tray.h"

#include "base/growing_array.h"
#include "base/user32_function.h"
#include "res/resource.h"
#include "shell/app.h"
#include "shell/icon_file.h"
#include "shell/main_window.h"
#include "shell/main_window_dpi.h"
#include "shell/main_window_layout.h"
#include "shell/scoped.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace layout = main_window_layout;

namespace {
constexpr int kMenuOffset = 5; // the menu opens this far left of and above the cursor
constexpr DWORD kIconFormatVersion = 0x00030000;
// A notification area that is not there yet, or too busy to answer (while Explorer starts at
// sign-in), is asked again after this long, then after twice as long each time, up to the last.
constexpr UINT kFirstRetry = 500;
constexpr UINT kLongestRetry = 32000;
constexpr UINT_PTR kRetryTimer = 0x5452;

// The window that has an icon in the notification area, the icon it shows and its record.
HWND trayWindow = nullptr;
ScopedIcon trayIcon;
NOTIFYICONDATAW trayRecord;
UINT retryDelay = kFirstRetry;

// Broadcast when a new notification area has started (Explorer restarted), and also when the
// display's scale changed, which keeps the icons.
const UINT taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
ChangeMessageFilterFunction changeMessageFilter = ChangeWindowMessageFilterEx;

// Shell32 (which brings shlwapi and shcore) is loaded when the icon is first put up, after the
// window shows: imported, it would hold up every start while it loads. It is one of the system's
// known DLLs, which are only ever loaded from the system folder.
using ShellNotifyIconFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
std::atomic<ShellNotifyIconFunction> shellNotifyIcon{nullptr};

BOOL WINAPI ShellNotifyIcon(DWORD action, PNOTIFYICONDATAW record)
{
    ShellNotifyIconFunction notify = shellNotifyIcon;
    if (notify == nullptr) {
        HMODULE shell = LoadLibraryW(L"shell32.dll");
        notify = reinterpret_cast<ShellNotifyIconFunction>(reinterpret_cast<void*>(
            shell != nullptr ? GetProcAddress(shell, "Shell_NotifyIconW") : nullptr));
        shellNotifyIcon = notify;
    }
    return notify != nullptr && notify(action, record);
}

NotifyIconFunction notifyIcon = ShellNotifyIcon;

using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
// Looked up at run time: the function exists from Windows 10 version 1607 on.
const auto getSystemMetricsForDpi =
    User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");

UINT TaskbarDpi()
{
    // The taskbar is drawn at its own monitor's DPI, which may have changed since sign-in.
    HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
    return DpiOfWindow(taskbar != nullptr ? taskbar : trayWindow);
}
UINT (*notificationAreaDpi)() = TaskbarDpi;

int TrayIconSize()
{
    if (getSystemMetricsForDpi == nullptr) return GetSystemMetrics(SM_CXSMICON);
    return getSystemMetricsForDpi(SM_CXSMICON, notificationAreaDpi());
}

NOTIFYICONDATAW Record(HWND window, std::wstring_view tip)
{
    NOTIFYICONDATAW record = {};
    record.cbSize = sizeof record;
    record.hWnd = window;
    record.uID = kTrayIconId;
    std::wstring_view cut = TrayTipText(tip);
    std::copy(cut.begin(), cut.end(), record.szTip);
    return record;
}

void CALLBACK RetryTrayIcon(HWND window, UINT, UINT_PTR, DWORD);

// Adds the icon; one that the notification area still holds is changed instead. Where neither
// works (no notification area, or one too busy to answer) it is tried again later: without the
// icon, the closed window could not be brought back.
void ShowTrayIcon()
{
    if (notifyIcon(NIM_ADD, &trayRecord) || notifyIcon(NIM_MODIFY, &trayRecord)) {
        KillTimer(trayWindow, kRetryTimer);
        retryDelay = kFirstRetry;
        return;
    }
    SetTimer(trayWindow, kRetryTimer, retryDelay, RetryTrayIcon);
    retryDelay = std::min(retryDelay * 2, kLongestRetry);
}

void CALLBACK RetryTrayIcon(HWND window, UINT, UINT_PTR, DWORD)
{
    KillTimer(window, kRetryTimer);
    if (window == trayWindow) ShowTrayIcon();
}

std::span<const uint8_t> ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const void* data = LockResource(LoadResource(module, found));
    return {static_cast<const uint8_t*>(data), SizeofResource(module, found)};
}

void Append32(GrowingArray<uint8_t>& bytes, size_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The program's icon as icon-file bytes, put together from the executable's own icon resource
// so that the picture is stored once: the group lists the images as the file's directory does,
// but names each by its resource identifier where the file gives its offset.
GrowingArray<uint8_t> ProgramIconFile()
{
    constexpr size_t kHeaderSize = 6, kGroupEntrySize = 14, kFileEntrySize = 16;
    HMODULE module = GetModuleHandleW(nullptr);
    std::span<const uint8_t> group =
        ResourceBytes(module, MAKEINTRESOURCEW(IDI_GLIMVANE), RT_GROUP_ICON);
    if (group.size() < kHeaderSize) return {};
    size_t count = group[4] | group[5] << 8;
    if (group.size() < kHeaderSize + count * kGroupEntrySize) return {};

    GrowingArray<uint8_t> file;
    file.Append(group.data(), kHeaderSize);
    GrowingArray<uint8_t> images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = group.data() + kHeaderSize + i * kGroupEntrySize;
        std::span<const uint8_t> image =
            ResourceBytes(module, MAKEINTRESOURCEW(entry[12] | entry[13] << 8), RT_ICON);
        file.Append(entry, 8); // size, colours, planes and bit count
        Append32(file, image.size());
        Append32(file, kHeaderSize + count * kFileEntrySize + images.size());
        images.Append(image.data(), image.size());
    }
    file.Append(images.data(), images.size());
    return file;
}

HICON IconFromImage(std::span<const uint8_t> file, const IconImage& image, int side)
{
    // The calls take a non-const pointer but only read the image.
    PBYTE bits = const_cast<PBYTE>(file.data() + image.offset);
    DWORD size = static_cast<DWORD>(image.size);
    HICON icon = CreateIconFromResourceEx(bits, size, TRUE, kIconFormatVersion,
                                          side > 0 ? side : image.width,
                                          side > 0 ? side : image.height, LR_DEFAULTCOLOR);
    if (icon == nullptr && image.bitCount != 16)
        icon = CreateIconFromResource(bits, size, TRUE, kIconFormatVersion);
    return icon;
}

void PopupTrayMenu(HWND window)
{
    ScopedMenu popup(CreatePopupMenu());
    if (!popup) return;
    // The children of the hidden top-level tray entry, with their command identifiers.
    for (size_t i = 1; i < layout::kMenu.size() && layout::kMenu[i].level == 1; ++i)
        AppendMenuW(popup.get(), MF_STRING, layout::kFirstMenuCommand + i,
                    layout::kMenu[i].caption);
    POINT cursor;
    GetCursorPos(&cursor);
    // The window must be in the foreground, or the menu does not close when the user clicks
    // elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(popup.get(), TPM_RIGHTALIGN, cursor.x - kMenuOffset, cursor.y - kMenuOffset, 0,
                   window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
}

void SetMainWindowVisible(bool visible)
{
    HWND window = MainWindow();
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    if (visible) SetForegroundWindow(window); // already shown: activated again
}
} // namespace

TrayType TrayTypeFromMouseMessage(UINT mouseMessage)
{
    switch (mouseMessage) {
    case WM_LBUTTONUP:
        return kTrayLeftClick;
    case WM_LBUTTONDBLCLK:
        return kTrayDoubleClick;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        return kTrayRightClick;
    default:
        return kTrayNone;
    }
}

HICON IconFromFileData(std::span<const uint8_t> file, int side)
{
    // First an image of the size asked (16 pixels by default), then a 32-pixel one; with
    // neither, the last of the file.
    for (int width : {side > 0 ? side : 16, 32}) {
        std::optional<IconImage> image = PickIconImage(file, width);
        if (!image) return nullptr;
        if (HICON icon = IconFromImage(file, *image, side)) return icon;
    }
    return nullptr;
}

std::wstring_view TrayTipText(std::wstring_view tip)
{
    constexpr size_t limit = std::size(NOTIFYICONDATAW{}.szTip) - 1;
    if (tip.size() <= limit) return tip;
    size_t length = limit;
    if (IS_HIGH_SURROGATE(tip[length - 1])) --length;
    return {tip.data(), length};
}

void SetTrayIcon(HWND window, std::span<const uint8_t> iconData, std::wstring_view tip)
{
    if (trayWindow != window) RemoveTrayIcon(trayWindow);
    trayWindow = window;
    // Drawn at the notification area's size, rather than shrunk there from another.
    ScopedIcon icon(IconFromFileData(iconData, TrayIconSize()));
    if (!icon) {
        if (trayIcon) notifyIcon(NIM_DELETE, &trayRecord); // no notification area: nothing left
        KillTimer(window, kRetryTimer);
        trayWindow = nullptr;
        trayIcon = {};
        return;
    }
    trayRecord = Record(window, tip);
    trayRecord.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayRecord.uCallbackMessage = kTrayCallbackMessage;
    trayRecord.hIcon = icon.get();
    ShowTrayIcon();
    trayIcon = std::move(icon); // the old one is no longer shown
}

void PutUpTrayIcon(HWND window)
{
    // Explorer runs with the user's ordinary rights. When Glimvane runs as administrator, the
    // system keeps registered messages from less privileged programs away from its windows
    // unless each is let through: without this a restarted Explorer would never get the icon.
    changeMessageFilter(window, taskbarCreatedMessage, MSGFLT_ALLOW, nullptr);
    // Made anew each time: a new notification area may be drawn at another scale.
    GrowingArray<uint8_t> file = ProgramIconFile();
    SetTrayIcon(window, {file.data(), file.size()}, kTrayTip);
}

void RemoveTrayIcon(HWND window)
{
    if (window != nullptr && trayWindow == window) SetTrayIcon(window, {}, kTrayTip);
}

UINT TaskbarCreatedMessage()
{
    return taskbarCreatedMessage;
}

void SetChangeMessageFilter(ChangeMessageFilterFunction change)
{
    changeMessageFilter = change != nullptr ? change : ChangeWindowMessageFilterEx;
}

void SetNotifyIcon(NotifyIconFunction notify, UINT (*dpi)())
{
    notifyIcon = notify != nullptr ? notify : ShellNotifyIcon;
    notificationAreaDpi = dpi != nullptr ? dpi : TaskbarDpi;
}

bool OnCloseQuery()
{
    SetMainWindowVisible(false);
    return false;
}

void OnTrayEvent(TrayType trayType)
{
    if (trayType == kTrayRightClick) PopupTrayMenu(MainWindow());
    if (trayType == kTrayLeftClick) SetMainWindowVisible(true);
}

LRESULT OnQueryEndSession(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (!DefWindowProcW(window, WM_QUERYENDSESSION, wParam, lParam)) return FALSE;
    OnCloseQuery();
    // Glimvane never stands in the way of a log-off or shut-down.
    return TRUE;
}

void OnEndSession(WPARAM sessionEnding)
{
    // The orderly end takes the icon away and gives changed windows back.
    if (sessionEnding) EndProgram(0);
}
