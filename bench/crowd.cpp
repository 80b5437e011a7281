// Another program with as many windows as a busy desktop has (browsers, IDEs and office programs
// hold hundreds of child windows each): 200 top-level windows with 9 children each, 2,000 in
// all. Start-up is measured with it running and without. Its windows stay hidden, as many of a
// real desktop's are; they are in the window list all the same. Once all are made it creates
// the window the driver waits for, and it ends on the stand-ins' exit command.

#include "stand_in.h"

namespace {
constexpr int kTopLevel = 200;
constexpr int kChildren = 9;
constexpr wchar_t kCrowdClass[] = L"GlimvaneCrowdMember";
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kCrowdClass;
    if (!RegisterClassExW(&windowClass)) return 1;
    for (int i = 0; i < kTopLevel; ++i) {
        HWND top = CreateWindowExW(0, kCrowdClass, L"Crowd member", WS_OVERLAPPEDWINDOW, i, i, 300,
                                   200, nullptr, nullptr, instance, nullptr);
        if (top == nullptr) return 1;
        for (int j = 0; j < kChildren; ++j)
            if (CreateWindowExW(0, kCrowdClass, L"", WS_CHILD | WS_VISIBLE, 10 * j, 10, 10, 10, top,
                                nullptr, instance, nullptr) == nullptr)
                return 1;
    }
    HWND ready = stand_in::CreateWindowLikeGlimvanes(instance, L"GlimvaneCrowd", L"Crowd",
                                                     stand_in::WindowProc);
    if (ready == nullptr) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return static_cast<int>(message.wParam);
}
