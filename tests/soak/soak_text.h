/*
 * Turns wide window text into narrow strings for the soak's messages, and milliseconds into
 * seconds with one decimal, so 1500 becomes "1.5 s".
 */
#pragma once

// Text for the soak's output: plain ASCII names, UTF-8 for what Glimvane shows, seconds.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

inline std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text)
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

inline std::string Utf8(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminator, and is 0 when conversion fails; at least one byte keeps the
    // resize below from underflowing.
    std::string converted(static_cast<size_t>(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
    converted.resize(converted.size() - 1);
    return converted;
}

inline std::string Seconds(DWORD milliseconds)
{
    char text[32];
    snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
    return text;
}
