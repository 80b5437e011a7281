#include "hotkeys/registry.h"

GrowingArray<HotkeyEntry> hotkeyList;
热键类* hotkeys = nullptr;

namespace {
int hotkeyCount = 0;
HWND subclassedWindow = nullptr;
WNDPROC previousWindowProc = nullptr;

// A thread made before the press it serves, waiting for it: making a thread takes about a
// millisecond under Wine, which a press should not wait for. It serves one press and ends, so
// every press still has a thread of its own.
struct SpareThread {
    HANDLE wake;
    LPTHREAD_START_ROUTINE callback; // none: end without serving
    LPVOID parameter;
};
SpareThread* spare = nullptr; // touched by the user-interface thread only
// Asks the subclassed window to make the next spare thread once the box requests of the press
// just served (sent messages, which come first) have been answered.
const UINT makeSpareMessage = RegisterWindowMessageW(L"GlimvaneMakeSpareThread");

DWORD WINAPI RunSpareThread(LPVOID parameter)
{
    auto* self = static_cast<SpareThread*>(parameter);
    WaitForSingleObject(self->wake, INFINITE);
    CloseHandle(self->wake);
    LPTHREAD_START_ROUTINE callback = self->callback;
    LPVOID callbackParameter = self->parameter;
    HeapFree(GetProcessHeap(), 0, self);
    return callback != nullptr ? callback(callbackParameter) : 0;
}

void MakeSpareThread()
{
    if (spare != nullptr) return;
    auto* made = static_cast<SpareThread*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SpareThread)));
    if (made == nullptr) return;
    made->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = made->wake != nullptr
                        ? CreateThread(nullptr, 0, RunSpareThread, made, 0, nullptr)
                        : nullptr;
    if (thread == nullptr) {
        if (made->wake != nullptr) CloseHandle(made->wake);
        HeapFree(GetProcessHeap(), 0, made);
        return;
    }
    CloseHandle(thread); // nothing waits for a press's thread
    spare = made;
}

// Hands the callback to the spare thread; false when there is none.
bool WakeSpareThread(LPTHREAD_START_ROUTINE callback, LPVOID parameter)
{
    if (spare == nullptr) return false;
    spare->callback = callback;
    spare->parameter = parameter;
    SetEvent(spare->wake);
    spare = nullptr;
    return true;
}

void StartPressThread(LPTHREAD_START_ROUTINE callback, LPVOID parameter, HWND window)
{
    if (WakeSpareThread(callback, parameter)) {
        PostMessageW(window, makeSpareMessage, 0, 0);
        return;
    }
    DWORD threadId;
    HANDLE thread = CreateThread(nullptr, 0, callback, parameter, 0, &threadId);
    if (thread != nullptr) CloseHandle(thread); // nothing waits for a press's thread
}

LRESULT CALLBACK HotkeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == makeSpareMessage) {
        MakeSpareThread();
        return 0;
    }
    if (message == WM_HOTKEY) {
        // Identifiers are list positions. Any other one can only come from a program posting
        // WM_HOTKEY itself, and is not worth more than being passed on.
        auto id = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (id >= 1 && id <= static_cast<int>(hotkeyList.size()))
            StartPressThread(hotkeyList[id - 1].callback, reinterpret_cast<LPVOID>(wParam), window);
    }
    return CallWindowProcW(previousWindowProc, window, message, wParam, lParam);
}
} // namespace

热键类::~热键类()
{
    UnregisterAll();
}

int 热键类::Register(HWND window, UINT modifiers, int keyCode, LPTHREAD_START_ROUTINE callback)
{
    for (HotkeyEntry& entry : hotkeyList) {
        if (entry.keyCode == keyCode && entry.modifiers == modifiers) {
            entry.keyCode = -1;
            UnregisterHotKey(entry.window, entry.id);
        }
    }
    int id = hotkeyCount + 1;
    if (!RegisterHotKey(window, id, modifiers, static_cast<UINT>(keyCode))) return 0;
    hotkeyCount = id;
    hotkeyList.push_back({window, modifiers, keyCode, id, callback});
    if (hotkeyCount == 1) {
        subclassedWindow = window;
        previousWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HotkeyWindowProc)));
        PostMessageW(window, makeSpareMessage, 0, 0);
    }
    return hotkeyCount;
}

BOOL 热键类::Unregister(HWND window, int id)
{
    for (HotkeyEntry& entry : hotkeyList)
        if (entry.id == id) entry.keyCode = -1;
    return UnregisterHotKey(window, id);
}

void 热键类::UnregisterAll()
{
    for (const HotkeyEntry& entry : hotkeyList)
        UnregisterHotKey(entry.window, entry.id);
    hotkeyCount = 0;
    hotkeyList.clear();
    WakeSpareThread(nullptr, nullptr); // it ends without serving
    // Nothing was ever subclassed when nothing was ever registered.
    if (subclassedWindow != nullptr)
        SetWindowLongPtrW(subclassedWindow, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(previousWindowProc));
}

void FreeHotkeyList()
{
    hotkeyList = {};
}
