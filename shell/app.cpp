#include "shell/app.h"

#include "hotkeys/registry.h"
#include "shell/fatal_error.h"
#include "shell/main_window.h"
#include "winops/give_back.h"
#include "winops/primitives.h"
#include "winops/show_watch.h"
#include "winops/window_marks.h"

#include <atomic>
#include <utility>

namespace {
constexpr wchar_t kToolkitClass[] = L"GlimvaneToolkit";
// How long an end asked for on another thread waits for the user-interface thread to take it.
constexpr UINT kEndHandOverTime = 800;

DWORD uiThread = 0;
HWND toolkitWindow = nullptr;
std::atomic<void (*)()> shutdownHook{nullptr};
bool ending = false;
bool loopEntered = false;

LRESULT CALLBACK ToolkitWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kShowWatchMessage:
        OnShowWatchMessage();
        return 0;
    case kEndRequestMessage:
        EndProgram(static_cast<int>(wParam));
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ShutdownHook()
{
    delete hotkeys;
    hotkeys = nullptr;
    FreeHotkeyList();
}

// Whatever Glimvane hid or faded must not stay lost once it is gone.
void GiveBackBeforeTheEnd()
{
    StopChangingWindows();
    RestoreChangedWindows();
}

LONG WINAPI GiveBackOnCrash(EXCEPTION_POINTERS*)
{
    GiveBackBeforeTheEnd();
    // Ends the process with the exception's code at once, rather than leaving a crashed
    // Glimvane waiting for a debugger.
    return EXCEPTION_EXECUTE_HANDLER;
}

int RunMessageLoop()
{
    if (MainWindow() == nullptr) return 0;
    loopEntered = true;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (PreTranslateMainWindowKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
} // namespace

bool StartToolkit(HINSTANCE instance)
{
    uiThread = GetCurrentThreadId();
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ToolkitWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kToolkitClass;
    if (!RegisterClassExW(&windowClass)) return false;
    toolkitWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kToolkitClass, L"", 0, 0, 0, 0, 0, nullptr,
                                    nullptr, instance, nullptr);
    return toolkitWindow != nullptr;
}

HWND ToolkitWindow()
{
    return toolkitWindow;
}

void SetShutdownHook(void (*hook)())
{
    shutdownHook = hook;
}

void ClearShutdownHook()
{
    shutdownHook = nullptr;
}

void EndProgram(int exitCode)
{
    if (GetCurrentThreadId() != uiThread) {
        // The user-interface thread ends the process while handling this, so the send only
        // comes back when the toolkit window is already gone, or when that thread is held up
        // (a button's command waiting on a window that does not answer): then the end is
        // carried out here.
        DWORD_PTR ignored;
        SendMessageTimeoutW(toolkitWindow, kEndRequestMessage, static_cast<WPARAM>(exitCode), 0,
                            SMTO_NORMAL, kEndHandOverTime, &ignored);
        GiveBackBeforeTheEnd();
        ExitProcess(static_cast<UINT>(exitCode));
    }
    ending = true;
    GiveBackBeforeTheEnd();
    DestroyMainWindow();
    if (void (*hook)() = shutdownHook.exchange(nullptr)) hook();
    if (toolkitWindow != nullptr) DestroyWindow(std::exchange(toolkitWindow, nullptr));
    ExitProcess(static_cast<UINT>(exitCode));
}

void OnProgramWindowGone()
{
    if (loopEntered && !ending) PostQuitMessage(0);
}

void RunGlimvane(HINSTANCE instance)
{
    if (!StartToolkit(instance)) ReportRuntimeError(0, runtime_error_message::kLoadTemplates);
    // Tells later runs that this one is live, where they may not look at its process.
    HoldRunObject(ThisInstance());
    // What an earlier run could not give back, because it was killed, comes back as soon as the
    // window shows; until then nothing of this run marks a window.
    HoldMarksForEndedInstances();
    // A window that anyone shows again is no longer Glimvane's to show at the end.
    WatchForShows(toolkitWindow);
    SetUnhandledExceptionFilter(GiveBackOnCrash);
    hotkeys = new 热键类;
    SetShutdownHook(ShutdownHook);
    bool loaded = LoadMainWindow(instance);
    GiveBackWindowsOfEndedInstances();
    if (!loaded) ReportRuntimeError(0, runtime_error_message::kLoadMainWindow);
    EndProgram(RunMessageLoop());
}
