#include "hotkeys/registry.h"

#include <atomic>

GrowingArray<HotkeyEntry> hotkeyList;
热键类* hotkeys = nullptr;

namespace {
int hotkeyCount = 0;
HWND subclassedWindow = nullptr;
WNDPROC previousWindowProc = nullptr;

// Each press is served by a thread of its own, which runs its callback and ends. Making a
// thread takes about a millisecond under Wine, so the thread for the next press is made ahead,
// by the thread that served the last one once its command is done, and waits for the press.
struct PressThread {
    HANDLE wake;
    LPTHREAD_START_ROUTINE callback; // none: end without serving
    LPVOID parameter;
};
std::atomic<PressThread*> spare{nullptr};
// Asks the subclassed window for the first spare thread, once start-up is over.
const UINT makeSpareMessage = RegisterWindowMessageW(L"GlimvaneMakeSpareThread");

void MakeSpareThread();

DWORD WINAPI RunPressThread(LPVOID parameter)
{
    auto* self = static_cast<PressThread*>(parameter);
    WaitForSingleObject(self->wake, INFINITE);
    CloseHandle(self->wake);
    LPTHREAD_START_ROUTINE callback = self->callback;
    LPVOID callbackParameter = self->parameter;
    HeapFree(GetProcessHeap(), 0, self);
    if (callback == nullptr) return 0;
    DWORD result = callback(callbackParameter);
    MakeSpareThread();
    return result;
}

// A thread waiting to serve a press; null when none could be made.
PressThread* StartPressThread()
{
    auto* made = static_cast<PressThread*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PressThread)));
    if (made == nullptr) return nullptr;
    made->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = made->wake != nullptr
                        ? CreateThread(nullptr, 0, RunPressThread, made, 0, nullptr)
                        : nullptr;
    if (thread == nullptr) {
        if (made->wake != nullptr) CloseHandle(made->wake);
        HeapFree(GetProcessHeap(), 0, made);
        return nullptr;
    }
    CloseHandle(thread); // nothing waits for a press's thread
    return made;
}

void Serve(PressThread* thread, LPTHREAD_START_ROUTINE callback, LPVOID parameter)
{
    thread->callback = callback;
    thread->parameter = parameter;
    SetEvent(thread->wake);
}

void MakeSpareThread()
{
    if (spare.load() != nullptr) return;
    PressThread* made = StartPressThread();
    PressThread* none = nullptr;
    // Another thread made one meanwhile: this one is not needed.
    if (made != nullptr && !spare.compare_exchange_strong(none, made))
        Serve(made, nullptr, nullptr);
}

void ServePress(LPTHREAD_START_ROUTINE callback, LPVOID parameter)
{
    // Without a spare (a command still running, or a burst of presses) the press waits for a
    // thread to be made, as every press did before.
    PressThread* thread = spare.exchange(nullptr);
    if (thread == nullptr) thread = StartPressThread();
    if (thread != nullptr) Serve(thread, callback, parameter);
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
        if (id >= 1 && id <= static_cast<int>(hotkeyList.size())) {
            const HotkeyEntry& entry = hotkeyList[id - 1];
            ServePress(entry.callback,
                       entry.take != nullptr ? entry.take() : reinterpret_cast<LPVOID>(wParam));
        }
    }
    return CallWindowProcW(previousWindowProc, window, message, wParam, lParam);
}
} // namespace

热键类::~热键类()
{
    UnregisterAll();
}

int 热键类::Register(HWND window, UINT modifiers, int keyCode, LPTHREAD_START_ROUTINE callback,
                     LPVOID (*take)())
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
    hotkeyList.push_back({window, modifiers, keyCode, id, callback, take});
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
    if (PressThread* thread = spare.exchange(nullptr)) Serve(thread, nullptr, nullptr);
    // Nothing was ever subclassed when nothing was ever registered.
    if (subclassedWindow != nullptr)
        SetWindowLongPtrW(subclassedWindow, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(previousWindowProc));
}

void FreeHotkeyList()
{
    hotkeyList = {};
}
