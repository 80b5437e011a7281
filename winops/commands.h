#pragma once

// The four window commands, run by the main window's buttons on the user-interface thread
// and by the hotkeys on threads of their own.

#include "base/wide_text.h"

#include <string_view>

enum class CommandBox { Width, Height, Target };

// The edit boxes the commands read their input from and show their target in.
class CommandBoxes {
  public:
    virtual WideText Read(CommandBox box) = 0;
    virtual void Write(CommandBox box, std::wstring_view text) = 0;

  protected:
    ~CommandBoxes() = default;
};
void SetCommandBoxes(CommandBoxes* boxes);

inline constexpr int kOpacityStep = 25;
inline constexpr int kLowestOpacity = 0;
inline constexpr int kHighestOpacity = 255;

// One opacity step from `level`, kept within the lowest and highest opacity.
int SteppedOpacity(int level, int step);

void SetOpacityLevel(int level);
int OpacityLevel();
// Moves the level by one step as one indivisible update and returns the level it produced.
int StepOpacityLevel(int step);

// Alt+Z in two halves: what a press aims at and asks for, taken at the press on the
// user-interface thread, and the sizing, on the press's own thread. That thread may run a good
// while later on a busy machine, when the pointer has moved on and the boxes hold other sizes.
// Null when the press names no window.
struct ResizeRequest;
ResizeRequest* TakeResizeRequest();
// Carries the request out and frees it; null does nothing.
void ResizeCommand(ResizeRequest* request);
void ResizeCommand(); // both halves at once, as the button does

void ShowHideCommand();
void OpacityUpCommand();
void OpacityDownCommand();
