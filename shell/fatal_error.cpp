/*
 * Shows the fatal-error box, waits for it to be dismissed, then ends the program with exit code
 * -1.
 */
#include "shell/fatal_error.h"

#include "shell/app.h"

#include <windows.h>

namespace {
constexpr wchar_t kCaption[] = L"错误";
} // namespace

void ReportRuntimeError(int code, std::wstring_view message)
{
    WideText text = RuntimeErrorText(code, message);
    MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
    // Cleared first so that EndProgram skips the shutdown hook.
    ClearShutdownHook();
    EndProgram(-1);
}
