#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The edit boxes accept whatever is typed, so reading never fails: text that does not start
// with a number reads as 0.
double TextToNumber(std::wstring_view text);

// Wraps to the low 32 bits instead of saturating, so that a window handle with its top bit set,
// shown by IntegerToText as a negative number, reads back as the same handle.
std::int32_t NumberToInteger(double number);

// A number as text in a buffer of its own: "-2147483648" is the longest.
struct IntegerText {
    wchar_t units[12];
    std::size_t length;
    std::wstring_view view() const { return {units, length}; }
    operator std::wstring_view() const { return view(); }
};

IntegerText IntegerToText(std::int32_t value);
