#include "winops/target_gate.h"

#include "winops/exclusive_lock.h"
#include "winops/primitives.h"

namespace {
// Windows acted on at once. Beyond that many a command acts without handing over, as it would
// without the gate.
constexpr int kSlots = 8;

struct Slot {
    bool busy;
    HWND target;
    WindowWork pending;
};
Slot slots[kSlots];
SRWLOCK slotsLock = SRWLOCK_INIT;

bool HasEffect(const WindowWork& work)
{
    return work.clientSize || work.toggles % 2 != 0 || work.alpha;
}

void Merge(WindowWork& into, const WindowWork& work)
{
    if (work.clientSize) into.clientSize = work.clientSize;
    into.toggles += work.toggles;
    if (work.alpha) into.alpha = work.alpha;
}

void CarryOut(HWND target, const WindowWork& work)
{
    if (work.clientSize) SetClientSize(target, work.clientSize->width, work.clientSize->height);
    if (work.toggles % 2 != 0) ToggleVisibility(target);
    if (work.alpha) SetTransparency(target, *work.alpha);
}

// The slot of the thread acting on the target, or null after the work was handed to it. With
// no thread acting on the target, a free slot is taken for the caller.
Slot* TakeSlotOrHandOver(HWND target, const WindowWork& work, bool& handedOver)
{
    ExclusiveLock guard(slotsLock);
    Slot* free = nullptr;
    for (Slot& slot : slots) {
        if (slot.busy && slot.target == target) {
            Merge(slot.pending, work);
            handedOver = true;
            return nullptr;
        }
        if (!slot.busy && free == nullptr) free = &slot;
    }
    if (free != nullptr) *free = {true, target, {}};
    return free;
}
} // namespace

void ActOnWindow(HWND target, WindowWork work)
{
    bool handedOver = false;
    Slot* slot = TakeSlotOrHandOver(target, work, handedOver);
    if (handedOver) return;
    for (;;) {
        CarryOut(target, work);
        if (slot == nullptr) return;
        ExclusiveLock guard(slotsLock);
        work = slot->pending;
        slot->pending = {};
        if (!HasEffect(work)) {
            slot->busy = false;
            return;
        }
    }
}
