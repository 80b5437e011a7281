#include "shell/tray.h"

#include "base/growing_array.h"
#include "res/resource.h"
#include "shell/app.h"
#include "shell/icon_file.h"
#include "shell/main_window.h"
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

// The window that has an icon in the notification area, and the icon it shows.
HWND trayWindow = nullptr;
ScopedIcon trayIcon;

// Broadcast when a new notification area has started (Explorer restarted).
const UINT taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
ChangeMessageFilterFunction changeMessageFilter = ChangeWindowMessageFilterEx;

// Shell32 (which brings shlwapi and shcore) is loaded when the icon is first put up, after the
// window shows: imported, it would hold up every start while it loads. It is one of the system's
// known DLLs, which are only ever loaded from the system folder.
using ShellNotifyIconFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
std::atomic<ShellNotifyIconFunction> shellNotifyIcon{nullptr};

BOOL ShellNotifyIcon(DWORD action, NOTIFYICONDATAW& record)
{
    ShellNotifyIconFunction notify = shellNotifyIcon;
    if (notify == nullptr) {
        HMODULE shell = LoadLibraryW(L"shell32.dll");
        notify = reinterpret_cast<ShellNotifyIconFunction>(reinterpret_cast<void*>(
            shell != nullptr ? GetProcAddress(shell, "Shell_NotifyIconW") : nullptr));
        shellNotifyIcon = notify;
    }
    return notify != nullptr && notify(action, &record);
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

void Notify(DWORD action, NOTIFYICONDATAW& record, HICON icon)
{
    if (icon != nullptr) {
        record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        record.uCallbackMessage = kTrayCallbackMessage;
        record.hIcon = icon;
    }
    ShellNotifyIcon(action, record); // no notification area is no reason to stop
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

HICON IconFromImage(std::span<const uint8_t> file, const IconImage& image)
{
    // The calls take a non-const pointer but only read the image.
    PBYTE bits = const_cast<PBYTE>(file.data() + image.offset);
    DWORD size = static_cast<DWORD>(image.size);
    HICON icon = CreateIconFromResourceEx(bits, size, TRUE, kIconFormatVersion, image.width,
                                          image.height, LR_DEFAULTCOLOR);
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

HICON IconFromFileData(std::span<const uint8_t> file)
{
    // First a 16-pixel image, then a 32-pixel one; with neither, the last of the file.
    for (int width : {16, 32}) {
        std::optional<IconImage> image = PickIconImage(file, width);
        if (!image) return nullptr;
        if (HICON icon = IconFromImage(file, *image)) return icon;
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
    ScopedIcon icon(IconFromFileData(iconData));
    NOTIFYICONDATAW record = Record(window, tip);
    if (trayIcon && trayWindow == window) {
        Notify(icon ? NIM_MODIFY : NIM_DELETE, record, icon.get());
    } else if (icon) {
        Notify(NIM_ADD, record, icon.get());
    }
    trayWindow = icon ? window : nullptr;
    trayIcon = std::move(icon);
}

void PutUpTrayIcon(HWND window)
{
    // Explorer runs with the user's ordinary rights. When Glimvane runs as administrator, the
    // system keeps registered messages from less privileged programs away from its windows
    // unless each is let through: without this a restarted Explorer would never get the icon.
    changeMessageFilter(window, taskbarCreatedMessage, MSGFLT_ALLOW, nullptr);
    if (trayIcon && trayWindow == window) {
        // A new notification area knows nothing of the icon: add it again.
        NOTIFYICONDATAW record = Record(window, kTrayTip);
        Notify(NIM_ADD, record, trayIcon.get());
        return;
    }
    GrowingArray<uint8_t> file = ProgramIconFile();
    SetTrayIcon(window, {file.data(), file.size()}, kTrayTip);
}

void RemoveTrayIcon(HWND window)
{
    if (trayWindow == window) SetTrayIcon(window, {}, kTrayTip);
}

UINT TaskbarCreatedMessage()
{
    return taskbarCreatedMessage;
}

void SetChangeMessageFilter(ChangeMessageFilterFunction change)
{
    changeMessageFilter = change != nullptr ? change : ChangeWindowMessageFilterEx;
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
