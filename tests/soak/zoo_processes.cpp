/*
 * Starts one soak_zoo.exe per entry of zoo::kKinds, opens the shared record each process publishes
 * under zoo::RecordName, and waits until that record reports ready. members_ is kept in kind
 * order, so a kind index picks both the process and its record. Window, Post, AnyBusy and
 * WaitUntilAwake only read those records, and KindOf maps a window back to its kind through the
 * owning process id. These index members_ directly, so Start must have succeeded first.
 */
#include "tests/soak/zoo_processes.h"

#include "tests/common/test_windows.h"

namespace {
constexpr DWORD kReadyTime = 10000;
} // namespace

ZooProcesses::~ZooProcesses()
{
    for (Member& member : members_) {
        if (member.record != nullptr) UnmapViewOfFile(member.record);
        if (member.mapping != nullptr) CloseHandle(member.mapping);
    }
}

bool ZooProcesses::Start()
{
    for (const zoo::Kind& kind : zoo::kKinds) {
        Member member;
        member.process = std::make_unique<Program>(L"soak_zoo.exe", kind.name);
        if (!member.process->started()) return false;
        std::wstring name = zoo::RecordName(member.process->id());
        // The mapping exists only once the new process has created it, so opening it is retried
        // until kReadyTime runs out.
        WaitUntil(
            [&] {
                member.mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
                return member.mapping != nullptr;
            },
            kReadyTime);
        if (member.mapping == nullptr) return false;
        // Only read here: the zoo alone writes its record.
        member.record = static_cast<zoo::Record*>(
            MapViewOfFile(member.mapping, FILE_MAP_READ, 0, 0, sizeof(zoo::Record)));
        if (member.record == nullptr) return false;
        const zoo::Record* record = member.record;
        // The view pointer was copied first and stays valid after the move. Pushing before the
        // readiness wait means a false return still leaves the view for the destructor to unmap.
        members_.push_back(std::move(member));
        // Kinds are started one after another, so a full start can take up to twice kReadyTime per
        // kind.
        if (!WaitUntil([&] { return record->ready != 0; }, kReadyTime)) return false;
    }
    return true;
}

HWND ZooProcesses::Window(int kind, int slot) const
{
    // A zero handle in the record converts to a null HWND.
    return zoo::ToHandle(members_[kind].record->windows[slot].handle);
}

void ZooProcesses::Post(int kind, UINT command, WPARAM wParam, LPARAM lParam) const
{
    // PostMessageW returns without waiting, so a hung zoo thread cannot block the soak.
    PostMessageW(zoo::ToHandle(members_[kind].record->control), command, wParam, lParam);
}

int ZooProcesses::KindOf(HWND window) const
{
    DWORD owner = 0;
    // A null window, or one whose owner cannot be found, gives -1.
    if (window == nullptr || !GetWindowThreadProcessId(window, &owner)) return -1;
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].process->id() == owner) return static_cast<int>(i);
    return -1;
}

bool ZooProcesses::AnyBusy() const
{
    for (const Member& member : members_)
        if (member.record->busy != 0) return true;
    return false;
}

bool ZooProcesses::WaitUntilAwake(DWORD milliseconds) const
{
    return WaitUntil([&] { return !AnyBusy(); }, milliseconds);
}
