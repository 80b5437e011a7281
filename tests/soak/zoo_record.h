#pragma once

// What the soak and its zoo share: the kinds of window the zoo plays, the commands a zoo
// process takes, and the record each zoo process keeps of what its own program did to its
// windows. The record lives in memory shared with the soak, so it can be read while the zoo's
// thread hangs, and it is kept by the zoo itself because only the zoo's thread sees its own acts
// and other programs' shows and hides in the order they really happened.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>

namespace zoo {

// One zoo process plays one kind; the window names below are those of its windows, the first
// being its main window, the one its program hides, moves and restyles.
struct Kind {
    const wchar_t* name;
    // Where its program places its main window: the outer rectangle in thousandths of the
    // screen's width and height (Home gives it in pixels).
    RECT place;
    const wchar_t* windows[4];
};

// Three rows, kept clear of Glimvane's own window in the middle of the screen (319 x 160 at
// 96 dpi) on a screen as wide as a GitHub Windows runner's or wider, with a strip of bare
// desktop between the middle and the bottom row.
inline constexpr Kind kKinds[] = {
    {L"plain", {10, 13, 235, 300}, {L"plain"}},
    {L"cells", {243, 13, 468, 300}, {L"cells"}},
    {L"form", {476, 13, 800, 326}, {L"form", L"form.edit", L"form.button", L"form.list"}},
    {L"perpixel", {808, 13, 990, 300}, {L"perpixel"}},
    {L"colourkey", {10, 326, 166, 625}, {L"colourkey"}},
    {L"translucent", {176, 326, 332, 625}, {L"translucent"}},
    {L"toolwin", {668, 352, 824, 625}, {L"toolwin"}},
    {L"tray", {834, 326, 990, 625}, {L"tray"}},
    {L"sulky", {10, 651, 166, 911}, {L"sulky"}},
    {L"owner", {176, 651, 332, 911}, {L"owner", L"owner.popup"}},
    {L"maximised", {576, 677, 762, 885}, {L"maximised"}},
    {L"minimised", {342, 833, 547, 964}, {L"minimised"}},
    {L"phoenix", {791, 651, 990, 911}, {L"phoenix"}},
};
inline constexpr int kKindCount = static_cast<int>(std::size(kKinds));

constexpr int IndexOf(const wchar_t* name)
{
    for (int i = 0; i < kKindCount; ++i) {
        int c = 0;
        while (name[c] != 0 && name[c] == kKinds[i].name[c])
            ++c;
        if (name[c] == 0 && kKinds[i].name[c] == 0) return i;
    }
    return -1;
}
inline constexpr int kMaxWindows = 4;
// The owner's pop-up, and where the maximised kind lies when maximised (its program's limits).
inline constexpr RECT kPopupPlace = {342, 651, 547, 807};
inline constexpr RECT kMaximisedPlace = {557, 651, 781, 924};

constexpr bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every window on the screen and none over another, so that the pointer reaches each kind.
constexpr bool PlacesFit()
{
    RECT places[kKindCount + 2] = {kPopupPlace, kMaximisedPlace};
    for (int i = 0; i < kKindCount; ++i)
        places[i + 2] = kKinds[i].place;
    for (int i = 0; i < kKindCount + 2; ++i) {
        const RECT& a = places[i];
        if (a.left < 0 || a.top < 0 || a.right > 1000 || a.bottom > 1000) return false;
        for (int j = i + 1; j < kKindCount + 2; ++j)
            if (Overlap(a, places[j]) && !(i == 1 && j == IndexOf(L"maximised") + 2)) return false;
    }
    return true;
}
static_assert(PlacesFit(), "a zoo window off the screen or over another");

// A place in thousandths of the screen, in pixels of this screen.
inline RECT OnScreen(RECT thousandths)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    return {MulDiv(thousandths.left, width, 1000), MulDiv(thousandths.top, height, 1000),
            MulDiv(thousandths.right, width, 1000), MulDiv(thousandths.bottom, height, 1000)};
}

inline RECT Home(int kind)
{
    return OnScreen(kKinds[kind].place);
}
inline RECT PopupHome()
{
    return OnScreen(kPopupPlace);
}
inline RECT MaximisedPlace()
{
    return OnScreen(kMaximisedPlace);
}
// The height of the bare desktop strip between the middle and the bottom row, and a point on it
// `thousandths` of the screen's width from the left.
inline POINT OnDesktopStrip(int thousandths)
{
    return {MulDiv(thousandths, GetSystemMetrics(SM_CXSCREEN), 1000),
            MulDiv(637, GetSystemMetrics(SM_CYSCREEN), 1000)};
}

// Commands, posted to the zoo's control window so that the soak never waits for a zoo.
enum Command : UINT {
    kHang = WM_APP + 1, // wParam: milliseconds the thread sleeps in the handler
    kVanish,            // wParam: milliseconds before the windows are made again
    kOwnToggle,         // its program hides its main window (to its tray), or shows it again
    kOwnExStyle,        // wParam: the extended-style bit its program flips on its main window
    kGoHome,            // its program puts its windows back where it placed them
    kArm,               // wParam: how many of the next WM_SHOWWINDOW / WM_STYLECHANGING hang;
                        // lParam: for how many milliseconds each
    kRedraw,            // the per-pixel window draws itself now
    kFreeze,            // stop every timer of its own, come back if gone, hang no more
};

struct WindowRecord {
    std::atomic<uint32_t> handle{0};  // its 32 significant bits; 0 while it has none
    std::atomic<uint32_t> exStyle{0}; // the extended style its program gave it
    std::atomic<uint32_t> layered{0}; // the LWA_ flags its program set; 0 for none
    std::atomic<uint32_t> colourKey{0};
    std::atomic<uint32_t> alpha{0};
    // Its program hid it last: since then no one showed it but without activating it, as a
    // give-back shows a window (the user's Alt+X activates the window it shows).
    std::atomic<uint32_t> ownHidden{0};
    std::atomic<uint32_t> ownHideTick{0}; // GetTickCount() when its program last hid it
};

struct Record {
    std::atomic<uint32_t> ready{0};
    std::atomic<uint32_t> control{0}; // the message-only window that takes the commands
    // Bumped by every act of its program and every show or hide of its windows, so that a reader
    // can tell whether what it read in two steps belongs together; `acting` while its program
    // acts.
    std::atomic<uint32_t> changes{0};
    std::atomic<uint32_t> acting{0};
    std::atomic<uint32_t> busy{0};  // its thread hangs now
    std::atomic<uint32_t> hangs{0}; // hangs begun, in a handler or inside a message
    std::atomic<uint32_t> armed{0}; // hangs still to come inside messages
    std::atomic<uint32_t> redraws{0};
    std::atomic<uint32_t> redrawFailures{0};
    std::atomic<uint32_t> lastRedrawError{0}; // 0 when the last UpdateLayeredWindow succeeded
    WindowRecord windows[kMaxWindows];
};

inline std::wstring RecordName(DWORD processId)
{
    return L"GlimvaneSoakZoo." + std::to_wstring(processId);
}

inline HWND ToHandle(uint32_t bits)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(static_cast<int32_t>(bits)));
}

inline uint32_t ToBits(HWND window)
{
    return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window));
}

} // namespace zoo
