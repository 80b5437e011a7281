/*
 * Turns a seeded Rng into the stream of soak operations and prints each one as text.
 * Generator::Next draws from one of two weight tables, depending on whether Glimvane is taken to
 * be running. It fills in the operation's arguments through Point, TypeSize, ZooEvent or Hotkey,
 * then flips running_ on End, Kill, Crash or Start. Every choice takes draws from the one rng_ in
 * a fixed order, so adding, removing or reordering any Between call changes every later operation
 * of a seed. Describe renders an Operation as the line the soak logs, and IsSaneSize judges
 * whether typed size text gives a usable pixel count.
 */
#include "tests/soak/operations.h"

#include "tests/soak/zoo_record.h"

#include <cstdio>
#include <cwctype>
#include <iterator>

namespace {
// An operation with its relative weight: Pick chooses it with probability weight divided by the
// table's total.
struct Weighted {
    Op op;
    int weight;
};

// While Glimvane runs: mostly pointing and pressing, now and then an end of some kind.
constexpr Weighted kWhileRunning[] = {
    {Op::Point, 20},    {Op::PointDesktop, 1}, {Op::Press, 22}, {Op::Hold, 8},
    {Op::TypeSize, 10}, {Op::Unlock, 6},       {Op::Hang, 6},   {Op::Vanish, 3},
    {Op::OwnToggle, 4}, {Op::OwnExStyle, 3},   {Op::GoHome, 3}, {Op::Arm, 4},
    {Op::Pause, 4},     {Op::End, 3},          {Op::Kill, 2},   {Op::Crash, 2},
};
// While it does not: the zoo goes on, and sooner or later Glimvane starts again.
constexpr Weighted kWhileEnded[] = {
    {Op::Start, 12},    {Op::Point, 2},      {Op::Hang, 2},  {Op::Vanish, 1},
    {Op::OwnToggle, 1}, {Op::OwnExStyle, 1}, {Op::Pause, 1},
};

// Typed wrong: empty boxes (which raise a message box), words, negatives, zeros, sizes no
// screen has, blanks, full-width digits.
const wchar_t* const kWrongSizes[][2] = {
    {L"", L""},
    {L"", L"240"},
    {L"320", L""},
    {L"abc", L"xyz"},
    {L"-120", L"200"},
    {L"300", L"-1"},
    {L"0", L"0"},
    {L"99999", L"99999"},
    {L"2147483647", L"300"},
    {L"1e12", L"1e12"},
    {L"  ", L"  "},
    {L"300.9", L"200.5"},
    {L"４００", L"３００"},
};

// Indexed together with kHotkeyWeights, whose weights sum to 100 to match Hotkey's draw from 1 to
// 100.
const WORD kHotkeys[] = {'Z', 'X', VK_UP, VK_DOWN};
const int kHotkeyWeights[] = {30, 30, 15, 25};

const char* OpName(Op op)
{
    switch (op) {
    case Op::Point:
        return "point";
    case Op::PointDesktop:
        return "point-desktop";
    case Op::Press:
        return "press";
    case Op::Hold:
        return "hold";
    case Op::TypeSize:
        return "type-size";
    case Op::Unlock:
        return "unlock";
    case Op::Hang:
        return "hang";
    case Op::Vanish:
        return "vanish";
    case Op::OwnToggle:
        return "own-toggle";
    case Op::OwnExStyle:
        return "own-exstyle";
    case Op::GoHome:
        return "go-home";
    case Op::Arm:
        return "arm";
    case Op::Pause:
        return "pause";
    case Op::End:
        return "end";
    case Op::Kill:
        return "kill";
    case Op::Crash:
        return "crash";
    case Op::Start:
        return "start";
    }
    return "?";
}

std::string KeyName(WORD key)
{
    switch (key) {
    case VK_UP:
        return "Alt+Up";
    case VK_DOWN:
        return "Alt+Down";
    default:
        // The cast to char reads correctly only for letter keys such as 'Z' and 'X', whose
        // virtual-key codes equal their ASCII capitals.
        return std::string("Alt+") + static_cast<char>(key);
    }
}

// Typed text as printable ASCII, anything else as \uXXXX.
std::string Quoted(const std::wstring& text)
{
    std::string quoted = "\"";
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            quoted += static_cast<char>(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            quoted += escaped;
        }
    }
    return quoted + "\"";
}

std::string ZooName(int zoo)
{
    std::string name;
    // Each wide character is narrowed by truncation, which keeps only ASCII names intact; zoo must
    // be a valid index into kKinds.
    for (const wchar_t* c = zoo::kKinds[zoo].name; *c; ++c)
        name += static_cast<char>(*c);
    return name;
}

// One operation of the table, each as likely as its weight.
template <size_t N> Op Pick(Rng& rng, const Weighted (&table)[N])
{
    int total = 0;
    for (const Weighted& entry : table)
        total += entry.weight;
    // Example with kWhileEnded, whose total is 20: pick 13 leaves 1 after Start's 12, then -1
    // after Point's 2, so Point is chosen.
    int pick = rng.Between(1, total);
    for (const Weighted& entry : table)
        if ((pick -= entry.weight) <= 0) return entry.op;
    // Reached only if some weight is zero or negative, since pick never exceeds the total.
    return table[N - 1].op;
}

} // namespace

std::string Describe(const Operation& o)
{
    std::string text = OpName(o.op);
    auto add = [&text](const std::string& more) { text += " " + more; };
    switch (o.op) {
    case Op::Point:
        add(ZooName(o.zoo) + "#" + std::to_string(o.slot) + " at " + std::to_string(o.a) + "," +
            std::to_string(o.b) + " per mille");
        break;
    case Op::PointDesktop:
        add("at " + std::to_string(o.a) + " per mille");
        break;
    case Op::Press:
        add(KeyName(o.key));
        break;
    case Op::Hold:
        add(KeyName(o.key) + " x" + std::to_string(o.a) + " every " + std::to_string(o.b) + " ms");
        break;
    case Op::TypeSize:
        add(Quoted(o.width) + " x " + Quoted(o.height));
        break;
    case Op::Hang:
    case Op::Vanish:
        add(ZooName(o.zoo) + " " + std::to_string(o.a) + " ms");
        break;
    case Op::OwnToggle:
    case Op::GoHome:
        add(ZooName(o.zoo));
        break;
    case Op::OwnExStyle:
        // Only these two styles are ever generated, so any value other than TOOLWINDOW prints as
        // ACCEPTFILES.
        add(ZooName(o.zoo) + (o.a == WS_EX_TOOLWINDOW ? " TOOLWINDOW" : " ACCEPTFILES"));
        break;
    case Op::Arm:
        add(ZooName(o.zoo) + " " + std::to_string(o.a) + " x " + std::to_string(o.b) + " ms");
        break;
    case Op::Pause:
        add(std::to_string(o.a) + " ms");
        break;
    // Unlock, End, Kill, Crash and Start carry no arguments and print as their name alone.
    default:
        break;
    }
    return text;
}

bool IsSaneSize(const std::wstring& text)
{
    long long whole = 0;
    size_t i = 0;
    // Leading ASCII digits only; the text[i] < 0x80 test rejects full-width digits that iswdigit
    // may accept. Accumulation stops once whole reaches 100000, so "2147483647" cannot overflow:
    // it stops at 214748, the rest is skipped below, and the size fails the 4000 bound.
    for (; i < text.size() && iswdigit(text[i]) && text[i] < 0x80 && whole < 100000; ++i)
        whole = whole * 10 + (text[i] - L'0');
    // No leading digit means not a size: empty text, blanks, words and "-120" all fail here.
    if (i == 0) return false;
    if (i < text.size() && text[i] == L'.') ++i;
    // The fraction is skipped and ignored, so "300.9" counts as 300, while "1e12" stops at 'e' and
    // fails the length test.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    }
    return i == text.size() && whole >= 1 && whole <= 4000;
}

Operation Generator::Next()
{
    Operation next = running_ ? WhileRunning() : WhileEnded();
    // running_ follows only what the generated operations imply, never what the soak observes, so
    // a seed's sequence is the same however the run goes.
    if (next.op == Op::End || next.op == Op::Kill || next.op == Op::Crash) running_ = false;
    if (next.op == Op::Start) running_ = true;
    return next;
}

Operation Generator::WhileRunning()
{
    // Operations whose arguments need more than a draw or two are built by helpers; the rest are
    // filled in below.
    Op op = Pick(rng_, kWhileRunning);
    switch (op) {
    case Op::Point:
        return Point();
    case Op::TypeSize:
        return TypeSize();
    case Op::Hang:
    case Op::Vanish:
    case Op::OwnToggle:
    case Op::OwnExStyle:
    case Op::GoHome:
    case Op::Arm:
    case Op::Pause:
        return ZooEvent(op);
    default:
        break;
    }
    Operation o;
    o.op = op;
    switch (op) {
    case Op::PointDesktop:
        // 7 to 988 per mille of the screen's width.
        o.a = rng_.Between(7, 988); // thousandths of the screen's width
        break;
    case Op::Press:
        o.key = Hotkey();
        break;
    case Op::Hold:
        o.key = Hotkey();
        // From 3 to 12 repeats of the key.
        o.a = rng_.Between(3, 12);
        // Never faster than a keyboard repeats: Wine loses keys sent in faster bursts.
        o.b = rng_.Between(20, 35);
        break;
    default:
        break;
    }
    return o;
}

Operation Generator::WhileEnded()
{
    Op op = Pick(rng_, kWhileEnded);
    if (op == Op::Start) {
        Operation o;
        o.op = op;
        return o;
    }
    return op == Op::Point ? Point() : ZooEvent(op);
}

// A zoo event, or a pause.
Operation Generator::ZooEvent(Op op)
{
    Operation o;
    o.op = op;
    // Half of them aim at the window last pointed at, which the hotkeys most likely locked: its
    // own program then acts on a window that Glimvane changed.
    o.zoo = rng_.Between(0, 1) ? lastPointed_ : rng_.Between(0, zoo::kKindCount - 1);
    switch (op) {
    case Op::Hang:
        o.a = rng_.Between(200, 2200);
        break;
    case Op::Vanish:
        o.a = rng_.Between(100, 1500);
        break;
    case Op::OwnExStyle:
        o.a = rng_.Between(0, 1) ? WS_EX_TOOLWINDOW : WS_EX_ACCEPTFILES;
        break;
    case Op::Arm:
        // Arm always targets the sulky kind; the kind drawn above is discarded, but its draws
        // still count.
        o.zoo = zoo::IndexOf(L"sulky");
        o.a = rng_.Between(1, 2);
        o.b = rng_.Between(4000, 5000);
        break;
    case Op::Pause:
        o.a = rng_.Between(50, 600);
        break;
    default:
        break;
    }
    return o;
}

Operation Generator::Point()
{
    Operation o;
    o.op = Op::Point;
    o.zoo = rng_.Between(0, zoo::kKindCount - 1);
    lastPointed_ = o.zoo;
    int windows = 0;
    // Counts the kind's named windows, which end at the first null or at kMaxWindows.
    while (windows < zoo::kMaxWindows && zoo::kKinds[o.zoo].windows[windows] != nullptr)
        ++windows;
    // Slot 0 for single-window kinds or on a zero coin; otherwise a uniform pick of 1 to
    // windows-1. The coin is drawn only when windows > 1.
    o.slot = windows > 1 && rng_.Between(0, 1) ? rng_.Between(1, windows - 1) : 0;
    // 100 to 900 per mille keeps the pointer within the middle 80% of the window.
    o.a = rng_.Between(100, 900);
    o.b = rng_.Between(100, 900);
    return o;
}

Operation Generator::TypeSize()
{
    Operation o;
    o.op = Op::TypeSize;
    // 6 in 10: a plausible size from 40 to 800 by 30 to 600; otherwise one of kWrongSizes.
    if (rng_.Between(1, 10) <= 6) {
        o.width = std::to_wstring(rng_.Between(40, 800));
        o.height = std::to_wstring(rng_.Between(30, 600));
    } else {
        const auto& wrong =
            kWrongSizes[rng_.Between(0, static_cast<int>(std::size(kWrongSizes)) - 1)];
        o.width = wrong[0];
        o.height = wrong[1];
    }
    return o;
}

WORD Generator::Hotkey()
{
    // Example: pick 65 leaves 35 after Z's 30, then 5 after X's 30, then -10 after VK_UP's 15, so
    // VK_UP is chosen.
    int pick = rng_.Between(1, 100);
    for (size_t i = 0; i < std::size(kHotkeys); ++i)
        if ((pick -= kHotkeyWeights[i]) <= 0) return kHotkeys[i];
    // Reached only if the weights ever sum to less than 100.
    return 'Z';
}
