#pragma once

// An owned wide string, always null-terminated, built by appending: what Glimvane needs of
// std::wstring, which a static build would pay for with the C++ runtime's whole string code.

#include "base/growing_array.h"

#include <string_view>

class WideText {
  public:
    WideText() = default;
    explicit WideText(std::wstring_view text) { Append(text); }

    WideText& Append(std::wstring_view text)
    {
        if (text.empty()) return *this;
        units_.Resize(size()); // the null moves to the new end
        units_.Append(text.data(), text.size());
        units_.push_back(L'\0');
        return *this;
    }

    // Makes the text `length` units long (new units are zero) for a call that copies text into
    // the buffer returned, which has room for a null after them; Truncate keeps what it wrote.
    wchar_t* Resize(size_t length)
    {
        units_.Resize(length + 1);
        units_[length] = L'\0';
        return units_.data();
    }
    void Truncate(size_t length)
    {
        if (length >= size()) return;
        units_.Resize(length + 1);
        units_[length] = L'\0';
    }

    size_t size() const { return units_.empty() ? 0 : units_.size() - 1; }
    bool empty() const { return size() == 0; }
    const wchar_t* c_str() const { return units_.empty() ? L"" : units_.data(); }
    std::wstring_view view() const { return {c_str(), size()}; }
    operator std::wstring_view() const { return view(); }

    friend bool operator==(const WideText& text, std::wstring_view other)
    {
        return text.view() == other;
    }

  private:
    GrowingArray<wchar_t> units_;
};
