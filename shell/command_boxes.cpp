#include "shell/command_boxes.h"

#include "shell/fatal_error.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"

#include <windows.h>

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

// From a thread other than the user-interface thread the window manager hands these requests
// to that thread and waits for the answer.
HWND BoxWindow(CommandBox box)
{
    HWND window = MainWindow();
    if (window == nullptr || !IsWindow(window))
        ReportRuntimeError(0, runtime_error_message::kWindowNotLoaded);
    HWND control = GetDlgItem(window, ControlId(box));
    if (control == nullptr) ReportRuntimeError(0, runtime_error_message::kControlNotLoaded);
    return control;
}

class MainWindowBoxes final : public CommandBoxes {
  public:
    WideText Read(CommandBox box) override
    {
        HWND control = BoxWindow(box);
        WideText text;
        auto length = static_cast<size_t>(GetWindowTextLengthW(control));
        wchar_t* buffer = text.Resize(length);
        text.Truncate(
            static_cast<size_t>(GetWindowTextW(control, buffer, static_cast<int>(length) + 1)));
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
