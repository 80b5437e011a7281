// Memory while idle: Glimvane, the empty window and the styled window (the empty window with
// Glimvane's visual styles and Chinese text) run side by side; after a settling time, each one's
// private memory from /proc/<pid>/smaps of the Linux process that Wine runs it in. Everything
// Wine loads into every process (about 4 MB of it private for an empty window) is in each
// figure, which is why only the differences mean anything.

#include "figures.h"
#include "linux_view.h"
#include "programs.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace {
// The sign is always shown: 786432 bytes gives "+0.75 MB".
std::string Difference(long long bytes)
{
    return Format("%+.2f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// The mappings whose private memory differs most between the two, largest first.
std::string LargestDifferences(const MemoryMap& of, const MemoryMap& against)
{
    std::vector<std::pair<long long, std::string>> differences;
    // Names present in both maps give the difference of their Private_Dirty.
    for (const auto& [name, use] : of) {
        auto other = against.find(name);
        long long difference =
            use.privateDirty - (other == against.end() ? 0 : other->second.privateDirty);
        if (difference != 0) differences.emplace_back(difference, name);
    }
    // A name only in `against` counts as a loss of all its Private_Dirty in `of`.
    for (const auto& [name, use] : against)
        if (of.count(name) == 0 && use.privateDirty != 0)
            differences.emplace_back(-use.privateDirty, name);
    // Ordered by size whatever the sign; the order among equal sizes is not fixed.
    std::sort(differences.begin(), differences.end(), [](const auto& a, const auto& b) {
        return std::llabs(a.first) > std::llabs(b.first);
    });
    std::string list;
    // At most eight entries, joined with commas.
    for (size_t i = 0; i < differences.size() && i < 8; ++i)
        list += (i ? ", " : "") + differences[i].second + " " + Difference(differences[i].first);
    return list.empty() ? "none" : list;
}

long long ResidentOf(const MemoryMap& map, const char* name)
{
    // A file that is not mapped counts as 0 bytes.
    auto found = map.find(name);
    return found == map.end() ? 0 : found->second.resident;
}
} // namespace

void MeasureMemoryWhileIdle(const Settings& settings, Report& report)
{
    Progress(
        Format("memory while idle: %d s with the three programs open", settings.memorySeconds));
    // The pointer is placed before the three programs start.
    SetCursorPos(kRestingPointer.x, kRestingPointer.y);
    Process glimvane(kGlimvane), baseline(kBaseline), styled(kStyled);
    // When a window fails to appear, UnderWine is not called here; the note then chooses its
    // wording with its own call.
    if (!glimvane.WaitForVisibleWindow() || !baseline.WaitForVisibleWindow() ||
        !styled.WaitForVisibleWindow() || !UnderWine()) {
        report.Note(UnderWine() ? "error: memory while idle: a program did not start"
                                : "memory while idle: only measured under Wine (/proc)");
        return;
    }
    Sleep(static_cast<DWORD>(settings.memorySeconds) * 1000);
    // A pid of 0 (no process or more than one found) gives an empty map and an unread figure
    // below.
    unsigned pidG = LinuxPidOf(kGlimvane.exe), pidB = LinuxPidOf(kBaseline.exe),
             pidS = LinuxPidOf(kStyled.exe);
    MemoryMap mapG = ReadMemoryMap(pidG), mapB = ReadMemoryMap(pidB), mapS = ReadMemoryMap(pidS);
    // Each ReadPrivateMemory reads smaps again, so these totals are taken a moment after the maps
    // above.
    PrivateMemory g = ReadPrivateMemory(pidG), b = ReadPrivateMemory(pidB),
                  s = ReadPrivateMemory(pidS);
    if (!g.read || !b.read || !s.read) {
        report.Note("error: memory while idle: /proc/<pid>/smaps of a program could not be read");
        return;
    }

    // 0.5 MB, the target written in both rows.
    constexpr long long kTarget = 512 * 1024;
    // The empty window's figure is taken away from Glimvane's: 6.00 MB against 5.75 MB gives +0.25
    // MB, within the target.
    long long dirty = g.privateDirty - b.privateDirty;
    long long heap = g.heapAndAnonymous - b.heapAndAnonymous;
    auto megabytes = [](long long bytes) { return Megabytes(static_cast<double>(bytes)); };
    report.Row("private memory while idle",
               Format("Private_Dirty of all mappings (smaps) after %d s", settings.memorySeconds),
               megabytes(g.privateDirty), megabytes(b.privateDirty) + " (empty window)",
               Difference(dirty), "≤ +0.5 MB", Verdict(dirty <= kTarget));
    report.Row("private memory while idle, [heap] + anonymous",
               "resident in [heap] and in mappings of no file (smaps), same moment",
               megabytes(g.heapAndAnonymous), megabytes(b.heapAndAnonymous) + " (empty window)",
               Difference(heap), "≤ +0.5 MB", Verdict(heap <= kTarget));
    // Splits Glimvane's excess into what the styled window already adds over the empty window and
    // what Glimvane adds over the styled window.
    report.Note(Format(
        "private memory, Wine's own share: the styled window (the empty window with Glimvane's "
        "manifest, one edit box, one button and Chinese text: comctl32 6 with its theme, the CJK "
        "font) has Private_Dirty %s, [heap] + anonymous %s, that is %s and %s over the empty "
        "window; Glimvane over the styled window: %s and %s",
        megabytes(s.privateDirty).c_str(), megabytes(s.heapAndAnonymous).c_str(),
        Difference(s.privateDirty - b.privateDirty).c_str(),
        Difference(s.heapAndAnonymous - b.heapAndAnonymous).c_str(),
        Difference(g.privateDirty - s.privateDirty).c_str(),
        Difference(g.heapAndAnonymous - s.heapAndAnonymous).c_str()));
    report.Note("largest Private_Dirty differences, Glimvane minus empty window: " +
                LargestDifferences(mapG, mapB) +
                "; Glimvane minus styled window: " + LargestDifferences(mapG, mapS));
    // Looks up the font by its file name, the key ReadMemoryMap uses.
    report.Note(Format("the CJK font file, resident but shared and clean (not private): "
                       "wqy-microhei.ttc %s in Glimvane, %s in the empty window",
                       megabytes(ResidentOf(mapG, "wqy-microhei.ttc")).c_str(),
                       megabytes(ResidentOf(mapB, "wqy-microhei.ttc")).c_str()));

    std::vector<std::wstring> modulesG = ModuleNames(glimvane.id()),
                              modulesB = ModuleNames(baseline.id()), extra;
    // std::set_difference gives names only in Glimvane's list, and is correct only if both lists
    // are sorted ascending.
    std::set_difference(modulesG.begin(), modulesG.end(), modulesB.begin(), modulesB.end(),
                        std::back_inserter(extra));
    std::wstring extraList;
    for (const std::wstring& name : extra)
        extraList += (extraList.empty() ? L"" : L", ") + name;
    // The module list is turned into UTF-8 because %s takes narrow text.
    report.Note(Format(
        "modules loaded: Glimvane %zu, empty window %zu; only in Glimvane: %s; threads: %d and "
        "%d; working set (Wine's resident set): %s and %s",
        modulesG.size(), modulesB.size(), Utf8(extraList).c_str(), ThreadCount(glimvane.id()),
        ThreadCount(baseline.id()),
        Megabytes(static_cast<double>(WorkingSet(glimvane.handle()))).c_str(),
        Megabytes(static_cast<double>(WorkingSet(baseline.handle()))).c_str()));
}
