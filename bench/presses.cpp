/*
 * Drives keyboard hotkeys at a program under test and times how soon a window shows their effect.
 * TargetWindow creates a layered top-level window on a thread of its own that pumps its messages,
 * so the driver's thread is free to poll its alpha. HotkeySession starts the program, aims at the
 * target and locks it with a first press; TimedPress then sends Alt plus a key and polls a
 * condition until it holds or the time runs out. TakeTurns splits the presses of each program over
 * two rounds, and CarryOnAfterTimeout re-aims after a press that went unanswered.
 */
#include "presses.h"

#include "measuring.h"

namespace {
// Left, top, right, bottom: a 400 by 300 window at (40, 40).
constexpr RECT kTargetPlace = {40, 40, 440, 340}; // clear of the main windows
} // namespace

void SendKeys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    // Room for four events; every call here passes one or two.
    INPUT inputs[4] = {};
    UINT count = 0;
    for (auto [key, up] : keys) {
        INPUT& input = inputs[count++];
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        // Without the extended flag the arrow keys are taken for the numeric keypad's.
        if (key == VK_UP || key == VK_DOWN) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    // One call puts all events into the input stream together, with no other input between them.
    SendInput(count, inputs, static_cast<int>(sizeof(INPUT)));
}

TargetWindow::TargetWindow()
{
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, &threadId_);
    // Waits up to 5 s for Run to create the window and signal the manual-reset event.
    WaitForSingleObject(ready_, 5000);
}

TargetWindow::~TargetWindow()
{
    // WM_QUIT ends the message loop in Run, which lets the thread exit.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    CloseHandle(ready_);
}

int TargetWindow::Alpha() const
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    // -1 when the window is not layered or has no alpha set; otherwise 0 to 255.
    if (!GetLayeredWindowAttributes(window_, &key, &alpha, &flags) || (flags & LWA_ALPHA) == 0)
        return -1;
    return alpha;
}

POINT TargetWindow::Centre() const
{
    RECT client;
    GetClientRect(window_, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    ClientToScreen(window_, &centre);
    return centre;
}

DWORD WINAPI TargetWindow::Run(LPVOID parameter)
{
    auto* self = static_cast<TargetWindow*>(parameter);
    TestWindow window = MakeTopLevel(kTargetPlace);
    // The handle is stored before the event is set, so the constructor sees it once it wakes.
    self->window_ = window;
    SetEvent(self->ready_);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

std::optional<double> TimedPress(WORD key, const std::function<bool()>& done, double timeoutMs,
                                 double pollMicroseconds)
{
    // The clock starts before SendInput, so the figure includes the injection itself.
    double start = NowMs();
    SendKeys({{VK_MENU, false}, {key, false}});
    std::optional<double> latency;
    for (;;) {
        if (done()) {
            latency = NowMs() - start;
            break;
        }
        if (NowMs() - start > timeoutMs) break;
        PauseMicroseconds(pollMicroseconds);
    }
    // The keys are released whether or not the press was answered, so Alt is never left held.
    SendKeys({{key, true}, {VK_MENU, true}});
    return latency;
}

void SlowPress(WORD key)
{
    SendKeys({{VK_MENU, false}, {key, false}});
    Sleep(20);
    SendKeys({{key, true}, {VK_MENU, true}});
    Sleep(500);
}

void AimAt(const TargetWindow& target)
{
    POINT centre = target.Centre();
    SetCursorPos(centre.x, centre.y);
    Sleep(100);
    SendKeys({{VK_MENU, false}});
    Sleep(20);
    SendKeys({{VK_MENU, true}});
    Sleep(100);
}

bool CarryOnAfterTimeout(const ProgramInfo& program, const TargetWindow& target, int& timeouts,
                         std::string& error)
{
    // The 21st unanswered press of a program ends its measurement.
    if (++timeouts > 20) {
        error = std::string(program.label) + ": more than 20 presses got no answer";
        return false;
    }
    Sleep(200);
    AimAt(target);
    return true;
}

void TakeTurns(std::initializer_list<const ProgramInfo*> programs, int presses,
               const std::function<void(const ProgramInfo& program, int presses)>& round)
{
    // An odd count puts the extra press in the second turn: 7 gives 3 then 4, and the programs
    // take turns in list order.
    int half = presses / 2;
    for (int turn = 0; turn < 2; ++turn) {
        for (const ProgramInfo* program : programs)
            round(*program, turn == 0 ? half : presses - half);
    }
}

HotkeySession::HotkeySession(const ProgramInfo& program, WORD lockKey,
                             const std::function<bool(const TargetWindow&)>& locked)
    : process(program)
{
    if (!process.WaitForVisibleWindow()) {
        error = "did not start";
        return;
    }
    Sleep(300);
    AimAt(target);
    if (!TimedPress(
            lockKey, [&] { return locked(target); }, 3000, 100)) {
        error = "the first press did not lock the target";
        return;
    }
    Sleep(50);
}
