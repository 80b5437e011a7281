#pragma once

// The zoo as the soak sees it: a process per kind, each commanded by posted messages and read
// through its shared record.

#include "tests/common/program.h"
#include "tests/soak/zoo_record.h"

#include <memory>
#include <vector>

class ZooProcesses {
  public:
    ZooProcesses() = default;
    ZooProcesses(const ZooProcesses&) = delete;
    ZooProcesses& operator=(const ZooProcesses&) = delete;
    ~ZooProcesses();

    // Starts every kind and waits until each has made its windows.
    bool Start();
    const zoo::Record& record(int kind) const { return *members_[kind].record; }
    // The window in the given slot of a kind, null while it has none.
    HWND Window(int kind, int slot) const;
    // Never waits for the zoo, whatever its thread does.
    void Post(int kind, UINT command, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // The kind whose process the window belongs to, -1 for none.
    int KindOf(HWND window) const;
    bool AnyBusy() const;
    // Waits until no zoo thread hangs; false when one still does.
    bool WaitUntilAwake(DWORD milliseconds) const;

  private:
    struct Member {
        std::unique_ptr<Program> process;
        HANDLE mapping = nullptr;
        zoo::Record* record = nullptr;
    };
    std::vector<Member> members_;
};
