#pragma once

// The soak's operations and the seeded generator that lays them out: the same seed gives the
// same sequence, whatever happens while it runs, so a run can be replayed up to any operation.

#include <windows.h>

#include <cstdint>
#include <string>

// SplitMix64: small, fast, and the same on every compiler and platform.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from `low` to `high`, both included.
    int Between(int low, int high)
    {
        return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
    }

  private:
    uint64_t state_;
};

enum class Op {
    Point,        // the pointer onto a zoo window: zoo, slot, a and b per mille across and down
    PointDesktop, // the pointer onto bare desktop: a thousandths of the screen across
    Press,        // Alt with `key`, once
    Hold,         // Alt held over `a` presses of `key`, `b` ms between key events
    TypeSize,     // `width` and `height` into Glimvane's boxes
    Unlock,       // the target box emptied, as a fresh run has it
    Hang,         // the zoo's thread sleeps `a` ms in a message handler
    Vanish,       // the zoo's windows are destroyed and made again after `a` ms
    OwnToggle,    // the zoo's program hides its main window to its tray, or shows it again
    OwnExStyle,   // the zoo's program flips extended-style bit `a` of its main window
    GoHome,       // the zoo's program puts its windows back where it placed them
    Arm,          // the sulky zoo hangs `b` ms inside each of its next `a` show or style messages
    Pause,        // nothing for `a` ms
    End,          // Glimvane ended from its tray menu
    Kill,         // Glimvane killed
    Crash,        // Glimvane crashed by a thread of its that jumps nowhere
    Start,        // Glimvane started
};

struct Operation {
    Op op = Op::Pause;
    int zoo = 0;
    int slot = 0;
    int a = 0;
    int b = 0;
    WORD key = 0;
    std::wstring width, height;
};

std::string Describe(const Operation& operation);

// Whether a size typed into a box is one a window can take: a plain positive number of pixels
// that no screen exceeds. Anything else may leave a window without a client area.
bool IsSaneSize(const std::wstring& text);

class Generator {
  public:
    explicit Generator(uint64_t seed) : rng_(seed) {}
    Operation Next();

  private:
    Operation WhileRunning();
    Operation WhileEnded();
    Operation ZooEvent(Op op);
    Operation Point();
    Operation TypeSize();
    WORD Hotkey();

    Rng rng_;
    bool running_ = true; // Glimvane runs when the operations begin
    int lastPointed_ = 0; // the zoo of the last Op::Point
};
