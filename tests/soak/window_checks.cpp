/*
 * Reads a zoo window's state for the soak's checks: it walks the window's properties to collect
 * the names that carry Glimvane's prefix, reads the marking process id stored as a property value,
 * and renders how the extended style and layered attributes differ from the record as short text.
 * The named-bit table drives the style report.
 */
#include "tests/soak/window_checks.h"

#include "tests/soak/soak_text.h"

#include <cstdio>
#include <iterator>

namespace {
constexpr wchar_t kMarkPrefix[] = L"Glimvane.";
constexpr wchar_t kProcessMark[] = L"Glimvane.Process";

struct NamedBit {
    DWORD bit;
    const char* name;
};
constexpr NamedBit kExStyleBits[] = {
    {WS_EX_DLGMODALFRAME, "DLGMODALFRAME"},
    {WS_EX_NOPARENTNOTIFY, "NOPARENTNOTIFY"},
    {WS_EX_TOPMOST, "TOPMOST"},
    {WS_EX_ACCEPTFILES, "ACCEPTFILES"},
    {WS_EX_TRANSPARENT, "TRANSPARENT"},
    {WS_EX_MDICHILD, "MDICHILD"},
    {WS_EX_TOOLWINDOW, "TOOLWINDOW"},
    {WS_EX_WINDOWEDGE, "WINDOWEDGE"},
    {WS_EX_CLIENTEDGE, "CLIENTEDGE"},
    {WS_EX_CONTEXTHELP, "CONTEXTHELP"},
    {WS_EX_RIGHT, "RIGHT"},
    {WS_EX_RTLREADING, "RTLREADING"},
    {WS_EX_LEFTSCROLLBAR, "LEFTSCROLLBAR"},
    {WS_EX_CONTROLPARENT, "CONTROLPARENT"},
    {WS_EX_STATICEDGE, "STATICEDGE"},
    {WS_EX_APPWINDOW, "APPWINDOW"},
    {WS_EX_LAYERED, "LAYERED"},
    {WS_EX_NOINHERITLAYOUT, "NOINHERITLAYOUT"},
    {WS_EX_LAYOUTRTL, "LAYOUTRTL"},
    {WS_EX_COMPOSITED, "COMPOSITED"},
    {WS_EX_NOACTIVATE, "NOACTIVATE"},
};

// Callback for EnumPropsExW; marks is the address of the caller's std::string. Returning TRUE
// keeps the walk going, so an atom whose name cannot be read is skipped rather than ending it.
BOOL CALLBACK CollectMark(HWND, LPWSTR name, HANDLE, ULONG_PTR marks)
{
    wchar_t atomName[256] = {};
    // A property set by atom may be listed by its atom rather than its name.
    if (IS_INTRESOURCE(name)) {
        if (GlobalGetAtomNameW(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name)), atomName,
                               static_cast<int>(std::size(atomName))) == 0)
            return TRUE;
        name = atomName;
    }
    // The length leaves out the terminator, so this compares the prefix only; kProcessMark itself
    // matches and is listed among the marks.
    if (wcsncmp(name, kMarkPrefix, std::size(kMarkPrefix) - 1) == 0) {
        auto& text = *reinterpret_cast<std::string*>(marks);
        text += (text.empty() ? "" : " ") + Narrow(name);
    }
    return TRUE;
}
} // namespace

std::string GlimvaneMarks(HWND window)
{
    std::string marks;
    EnumPropsExW(window, CollectMark, reinterpret_cast<LPARAM>(&marks));
    return marks;
}

DWORD MarkingProcess(HWND window)
{
    // The process id is kept in the property's handle value; GetPropW gives null when the property
    // is absent, hence 0.
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(GetPropW(window, kProcessMark)));
}

std::string ExStyleDifference(DWORD own, DWORD now)
{
    std::string difference;
    DWORD named = 0;
    for (const NamedBit& entry : kExStyleBits) {
        named |= entry.bit;
        // XOR picks the bits that differ, and the sign comes from now: own 0x80, now 0x80080 gives
        // "+WS_EX_LAYERED".
        if ((own ^ now) & entry.bit)
            difference += std::string(difference.empty() ? "" : " ") +
                          (now & entry.bit ? "+" : "-") + "WS_EX_" + entry.name;
    }
    // A differing bit outside the table is not named; both whole values are appended in hex
    // instead.
    if ((own ^ now) & ~named) {
        char other[64];
        snprintf(other, sizeof other, "%s0x%08lX -> 0x%08lX", difference.empty() ? "" : " ",
                 static_cast<unsigned long>(own), static_cast<unsigned long>(now));
        difference += other;
    }
    return difference;
}

std::string LayeredDifference(HWND window, const zoo::WindowRecord& own)
{
    // own.layered holds the LWA flags its program set, 0 when it set none.
    if (own.layered == 0) return {};
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags)) return "no layered attributes";
    char text[160] = {};
    // The colour key and alpha are compared only when the flags say they are in use; when all
    // agree, text stays empty and the result is empty.
    if (flags != own.layered || ((flags & LWA_COLORKEY) && key != own.colourKey) ||
        ((flags & LWA_ALPHA) && alpha != own.alpha))
        snprintf(text, sizeof text,
                 "layered attributes flags %lu key 0x%06lX alpha %u, its own flags %u key "
                 "0x%06X alpha %u",
                 static_cast<unsigned long>(flags), static_cast<unsigned long>(key), alpha,
                 own.layered.load(), own.colourKey.load(), own.alpha.load());
    return text;
}
