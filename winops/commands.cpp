#include "winops/commands.h"

#include "winops/cursor.h"
#include "winops/dpi.h"
#include "winops/number_text.h"
#include "winops/target_gate.h"
#include "winops/window_marks.h"

#include <windows.h>

#include <atomic>
#include <optional>

namespace {
constexpr wchar_t kMissingSizeText[] = L"请先填写窗口尺寸";
constexpr wchar_t kMissingSizeCaption[] = L"信息：";

std::atomic<CommandBoxes*> commandBoxes{nullptr};
std::atomic<int> opacityLevel{0};

// Held while a command reads the target box, picks its target and writes the box, so that two
// quick presses cannot both find the box empty and lock different windows.
SRWLOCK targetLock = SRWLOCK_INIT;

class TargetLock {
  public:
    TargetLock()
    {
        // The holder may be waiting for this very thread to answer its box request (the
        // user-interface thread owns the boxes), so keep answering sent messages while waiting.
        while (!TryAcquireSRWLockExclusive(&targetLock)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    ~TargetLock() { ReleaseSRWLockExclusive(&targetLock); }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
};

HWND HandleFromText(std::wstring_view text)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(NumberToInteger(TextToNumber(text))));
}

// The locked window of Alt+X, Alt+Up and Alt+Down: the handle in the target box, or the window
// under the cursor, which then goes into the box. Nothing while the box is empty and the
// cursor's position cannot be read, or the window there cannot be changed: the box stays empty
// for a later press.
std::optional<HWND> SettleTarget(CommandBoxes& boxes)
{
    TargetLock lock;
    // One read serves both the test and the handle: Glimvane writes the box only under this lock.
    auto text = boxes.Read(CommandBox::Target);
    if (text.empty()) {
        std::optional<HWND> target = WindowUnderCursor();
        // Locked, a window that refuses every change (an administrator's program's) would leave
        // the three commands dead for the rest of the run.
        if (target && *target != nullptr && !TakesMarks(*target)) {
            MessageBeep(MB_ICONWARNING);
            return std::nullopt;
        }
        // Handles carry 32 significant bits, shown signed.
        if (target)
            boxes.Write(CommandBox::Target,
                        IntegerToText(static_cast<int32_t>(reinterpret_cast<INT_PTR>(*target))));
        return target;
    }
    return HandleFromText(text);
}

// Alt+X, Alt+Up and Alt+Down: what `work` makes is done to the locked window. It is made only
// once there is one, so that a press without a target steps no opacity level.
template <typename MakeWork>
void ActOnLockedWindow(MakeWork work)
{
    PhysicalPixelsScope physicalPixels;
    CommandBoxes* boxes = commandBoxes;
    if (boxes == nullptr) return;
    if (std::optional<HWND> target = SettleTarget(*boxes)) ActOnWindow(*target, work());
}

void StepOpacity(int step)
{
    ActOnLockedWindow([step] {
        WindowWork work;
        work.alpha = static_cast<BYTE>(StepOpacityLevel(step));
        return work;
    });
}
} // namespace

void SetCommandBoxes(CommandBoxes* boxes)
{
    commandBoxes = boxes;
}

int SteppedOpacity(int level, int step)
{
    int stepped = level + step;
    if (stepped >= kHighestOpacity) return kHighestOpacity;
    if (stepped <= kLowestOpacity) return kLowestOpacity;
    return stepped;
}

void SetOpacityLevel(int level)
{
    opacityLevel = level;
}

int OpacityLevel()
{
    return opacityLevel;
}

int StepOpacityLevel(int step)
{
    int level = opacityLevel;
    while (!opacityLevel.compare_exchange_weak(level, SteppedOpacity(level, step))) {
    }
    return SteppedOpacity(level, step);
}

struct ResizeRequest {
    HWND target;
    ClientSize size;
    bool sizeMissing;
};

ResizeRequest* TakeResizeRequest()
{
    PhysicalPixelsScope physicalPixels;
    CommandBoxes* boxes = commandBoxes;
    if (boxes == nullptr) return nullptr;
    std::optional<HWND> target = WindowUnderCursor();
    if (!target) return nullptr;
    // Each box is read once: its text is what the command goes by.
    auto width = boxes->Read(CommandBox::Width);
    auto height = boxes->Read(CommandBox::Height);
    return new ResizeRequest{
        *target,
        {NumberToInteger(TextToNumber(width)), NumberToInteger(TextToNumber(height))},
        width.empty() || height.empty()};
}

void ResizeCommand(ResizeRequest* request)
{
    if (request == nullptr) return;
    PhysicalPixelsScope physicalPixels;
    if (request->sizeMissing) {
        MessageBoxW(nullptr, kMissingSizeText, kMissingSizeCaption, MB_OK | MB_TASKMODAL);
    } else {
        WindowWork work;
        work.clientSize = request->size;
        ActOnWindow(request->target, work);
    }
    delete request;
}

void ResizeCommand()
{
    ResizeCommand(TakeResizeRequest());
}

void ShowHideCommand()
{
    // A second quick press is handed to the thread still showing or hiding the window, so it
    // sees what the first one did.
    ActOnLockedWindow([] {
        WindowWork work;
        work.toggles = 1;
        return work;
    });
}

void OpacityUpCommand()
{
    StepOpacity(kOpacityStep);
}

void OpacityDownCommand()
{
    StepOpacity(-kOpacityStep);
}
