#include "winops/window_marks.h"

#include "tests/common/test_windows.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace {

// Window properties as Windows keeps them: each name is a global atom, whose reference count a
// property set by name raises and one removed by name lowers (as does destroying its window),
// while a property set or removed by atom leaves it alone. At zero the atom leaves the table: a
// property still stored under it can no longer be found by name, by this process or the next.
class AtomBookkeeping {
  public:
    static AtomBookkeeping& Instance()
    {
        static AtomBookkeeping model;
        return model;
    }

    static BOOL WINAPI Set(HWND window, LPCWSTR key, HANDLE value)
    {
        auto& model = Instance();
        std::lock_guard lock(model.mutex_);
        std::wstring name = model.Resolve(key);
        if (!IS_INTRESOURCE(key) && model.atoms_.count(name) == 0)
            model.atoms_[name] = {GlobalAddAtomW(name.c_str()), 0};
        auto [slot, added] = model.properties_.insert({{window, name}, value});
        slot->second = value;
        if (added && !IS_INTRESOURCE(key)) ++model.atoms_[name].references;
        return TRUE;
    }

    static HANDLE WINAPI Get(HWND window, LPCWSTR key)
    {
        auto& model = Instance();
        std::lock_guard lock(model.mutex_);
        auto found = model.properties_.find({window, model.Resolve(key)});
        return found == model.properties_.end() ? nullptr : found->second;
    }

    static HANDLE WINAPI Remove(HWND window, LPCWSTR key)
    {
        auto& model = Instance();
        std::lock_guard lock(model.mutex_);
        std::wstring name = model.Resolve(key);
        auto found = model.properties_.find({window, name});
        if (found == model.properties_.end()) return nullptr;
        HANDLE value = found->second;
        model.properties_.erase(found);
        if (!IS_INTRESOURCE(key) && model.atoms_.count(name) != 0 &&
            --model.atoms_[name].references <= 0)
            model.Release(name);
        return value;
    }

    // How many references the atom of the name holds; -1 once it has left the table.
    int References(const wchar_t* name)
    {
        std::lock_guard lock(mutex_);
        auto found = atoms_.find(name);
        return found == atoms_.end() ? -1 : found->second.references;
    }

    int WindowsCarrying(const wchar_t* name)
    {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const auto& [key, value] : properties_)
            count += key.second == name;
        return count;
    }

  private:
    struct Atom {
        UINT_PTR number;
        int references;
    };

    // The name a key stands for; an atom that has left the table stands for no name at all.
    std::wstring Resolve(LPCWSTR key)
    {
        if (!IS_INTRESOURCE(key)) return key;
        const auto number = reinterpret_cast<UINT_PTR>(key);
        for (const auto& [name, atom] : atoms_)
            if (atom.number == number) return name;
        wchar_t name[256] = {};
        if (released_.count(number) == 0 &&
            GlobalGetAtomNameW(static_cast<ATOM>(number), name, 256) > 0)
            return name;
        return L"#" + std::to_wstring(number);
    }

    void Release(const std::wstring& name)
    {
        std::wstring orphan = L"#" + std::to_wstring(atoms_[name].number);
        released_.insert(atoms_[name].number);
        atoms_.erase(name);
        std::map<std::pair<HWND, std::wstring>, HANDLE> renamed;
        for (const auto& [key, value] : properties_)
            renamed[{key.first, key.second == name ? orphan : key.second}] = value;
        properties_ = std::move(renamed);
    }

    std::mutex mutex_;
    std::map<std::wstring, Atom> atoms_;
    std::map<std::pair<HWND, std::wstring>, HANDLE> properties_;
    std::set<UINT_PTR> released_;
};

class WindowMarksTest : public testing::Test {
  protected:
    void SetUp() override
    {
        SetPropertyCalls({AtomBookkeeping::Set, AtomBookkeeping::Get, AtomBookkeeping::Remove});
    }
    void TearDown() override { SetPropertyCalls(SystemPropertyCalls()); }

    // Windows' own rule: as many references as windows carry the mark.
    void ExpectReferencesBalanced()
    {
        auto& model = AtomBookkeeping::Instance();
        for (const wchar_t* name : window_mark::kAll) {
            int carrying = model.WindowsCarrying(name);
            int references = model.References(name);
            if (carrying == 0 && references <= 0) continue; // never used, or released
            EXPECT_EQ(references, carrying) << "mark " << std::wstring(name).c_str();
        }
    }

    void Hide(HWND window)
    {
        MarkHidden(window);
        ShowWindow(window, SW_HIDE);
        HideDone(window);
    }
};

TEST_F(WindowMarksTest, MarksOutliveEveryHideAndShowAndAreFoundByAnotherRun)
{
    TestWindow kept = MakeTopLevel({40, 40, 240, 240});
    TestWindow toggled = MakeTopLevel({300, 40, 500, 240});
    for (int round = 0; round < 3; ++round) {
        Hide(toggled);
        ShowWindow(toggled, SW_SHOWNA);
        ClearHiddenMark(toggled);
        ExpectReferencesBalanced();
    }
    SaveLookOnce(toggled);
    NoteFade(toggled, 0, 205, LWA_ALPHA, false);
    Hide(kept);
    ExpectReferencesBalanced();

    // What a run started after a kill reads, by name.
    Marks marks = ReadMarks(kept);
    EXPECT_NE(marks.state & mark_state::kHidden, 0u);
    EXPECT_EQ(marks.owner.process, GetCurrentProcessId());
    EXPECT_NE(ReadMarks(toggled).state & mark_state::kLookSaved, 0u);

    EXPECT_TRUE(ClearMarks(kept, marks, ~0u));
    EXPECT_TRUE(ClearMarks(toggled, ReadMarks(toggled), ~0u));
    ExpectReferencesBalanced();
    for (const wchar_t* name : window_mark::kAll)
        EXPECT_LE(AtomBookkeeping::Instance().References(name), 0);
}

TEST_F(WindowMarksTest, OnlyAShowAfterTheHideEndsTheClaim)
{
    TestWindow window = MakeTopLevel({40, 40, 240, 240});
    Hide(window);
    const DWORD hidden = GetTickCount();
    // Reported late: a show from before the hide (Glimvane's own, say).
    NoteShown(window, hidden - 1000);
    EXPECT_NE(ReadMarks(window).state & mark_state::kHidden, 0u);
    NoteShown(window, hidden + 1000);
    EXPECT_EQ(ReadMarks(window).state, 0u);
}

TEST_F(WindowMarksTest, AShowWhileAHideIsOnItsWayChangesNothing)
{
    TestWindow window = MakeTopLevel({40, 40, 240, 240});
    MarkHidden(window);
    NoteShown(window, GetTickCount() + 1000);
    EXPECT_NE(ReadMarks(window).state & mark_state::kHidden, 0u);
    ClearMarks(window, ReadMarks(window), ~0u);
}

// Windows grants nearly everyone the right to ask an elevated process's start time, but not the
// right to wait on it.
HANDLE WINAPI OpenWithLimitedRightsOnly(DWORD access, BOOL inherit, DWORD processId)
{
    if (access & ~static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return OpenProcess(access, inherit, processId);
}

TEST(InstanceRunningTest, TellsALiveInstanceFromAReusedProcessIdWithTheLeastAccess)
{
    const Instance self = ThisInstance();
    EXPECT_TRUE(InstanceRunning(self, OpenWithLimitedRightsOnly));
    Instance reused = self;
    reused.started.dwLowDateTime ^= 1; // the same id, another process
    EXPECT_FALSE(InstanceRunning(reused, OpenWithLimitedRightsOnly));
    EXPECT_FALSE(InstanceRunning(reused));
}

// As OpenProcess answers a standard user for a service's process, or another user's.
HANDLE WINAPI OpenRefused(DWORD, BOOL, DWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

TEST(InstanceRunningTest, ARunWhoseProcessCannotBeOpenedIsLiveOnlyWhileItHoldsItsObject)
{
    const Instance self = ThisInstance();
    Instance ended = self;
    ended.started.dwLowDateTime ^= 1; // the same id, another process
    Instance held = self;
    held.started.dwHighDateTime ^= 1;
    HANDLE object = HoldRunObject(held);
    ASSERT_NE(object, nullptr);

    struct Case {
        const char* name;
        Instance instance;
        OpenProcessCall open;
        bool running;
    };
    const Case cases[] = {
        {"same start", self, OpenWithLimitedRightsOnly, true},
        {"other start", ended, OpenWithLimitedRightsOnly, false},
        {"access denied and no object", ended, OpenRefused, false},
        {"access denied and the object held", held, OpenRefused, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstanceRunning(c.instance, c.open), c.running) << c.name;

    // Killed, a run holds its object no longer.
    CloseHandle(object);
    EXPECT_FALSE(InstanceRunning(held, OpenRefused));
}

} // namespace
