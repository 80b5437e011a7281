/*
 * Builds the fatal-error box's text from a heading, an optional code line and an optional message
 * line.
 */
#include "shell/fatal_error.h"

#include "winops/number_text.h"

namespace {
constexpr wchar_t kHeading[] = L"运行时出错!";
constexpr wchar_t kCodeLabel[] = L"错误代码：";
constexpr wchar_t kMessageLabel[] = L"错误信息：";
constexpr wchar_t kLineBreak[] = L"\r\n";
} // namespace

WideText RuntimeErrorText(int code, std::wstring_view message)
{
    WideText text(kHeading);
    text.Append(kLineBreak).Append(kLineBreak);
    // A code of 0 leaves out the code line and its blank line, and an empty message leaves out its
    // line.
    if (code != 0)
        text.Append(kCodeLabel).Append(IntegerToText(code)).Append(kLineBreak).Append(kLineBreak);
    if (!message.empty()) text.Append(kMessageLabel).Append(message).Append(kLineBreak);
    return text;
}
