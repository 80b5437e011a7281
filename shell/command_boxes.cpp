#include "shell/command_boxes.h"

#include "shell/fatal_error.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"

#include <windows.h>

#include <atomic>

namespace layout = main_window_layout;

namespace {
int ControlId(CommandBox box)
{
    switch (box) {
    case CommandBox::Width:
        return layout::kWidthBox;
    case CommandBox::Height:
        return layout::kHeightBox;
    case CommandBox::Target:
        break;
    }
    return layout::kTargetBox;
}

// From a thread other than the user-interface thread every call about a window asks the window
// manager, so a box found once is only checked afterwards.
std::atomic<HWND> knownBoxes[3];

HWND BoxWindow(CommandBox box)
{
    std::atomic<HWND>& known = knownBoxes[static_cast<int>(box)];
    HWND control = known;
    if (control != nullptr && IsWindow(control)) return control;
    HWND window = MainWindow();
    if (window == nullptr || !IsWindow(window))
        ReportRuntimeError(0, runtime_error_message::kWindowNotLoaded);
    control = GetDlgItem(window, ControlId(box));
    if (control == nullptr) ReportRuntimeError(0, runtime_error_message::kControlNotLoaded);
    known = control;
    return control;
}

constexpr size_t kShortText = 64;

class MainWindowBoxes final : public CommandBoxes {
  public:
    WideText Read(CommandBox box) override
    {
        HWND control = BoxWindow(box);
        // Each request from another thread waits for the user-interface thread: one request
        // reads the short numbers the boxes hold, and only a longer text costs a second.
        WideText text;
        auto length = static_cast<size_t>(
            GetWindowTextW(control, text.Resize(kShortText), static_cast<int>(kShortText) + 1));
        if (length == kShortText) length = static_cast<size_t>(GetWindowTextLengthW(control));
        if (length > kShortText)
            length = static_cast<size_t>(
                GetWindowTextW(control, text.Resize(length), static_cast<int>(length) + 1));
        text.Truncate(length);
        return text;
    }

    void Write(CommandBox box, std::wstring_view text) override
    {
        SetWindowTextW(BoxWindow(box), WideText(text).c_str());
    }
};

MainWindowBoxes mainWindowBoxes;
} // namespace

CommandBoxes& MainWindowCommandBoxes()
{
    return mainWindowBoxes;
}
