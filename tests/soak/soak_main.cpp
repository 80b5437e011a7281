// The soak: drives the real glimvane.exe with seeded operations over a zoo of other programs'
// windows, then checks that no window was damaged. Arguments:
//   --seed N        the sequence of operations (default 1); "random" picks one and prints it
//   --seconds N     how long operations go on (default 30; 0 for no limit)
//   --operations N  stop after N operations, to replay a run up to a broken invariant; without
//                   --seconds, however long they take
//   --reach K,K     the kinds of the zoo (or "all") that the run must aim a hotkey at and check
//   --hang K,K      the kinds of the zoo (or "all") that must hang at an end of Glimvane
//   --verbose       print every operation
// Exit code 0 when every invariant held, 1 when one broke, 2 when the soak could not run.

#include "tests/soak/soak.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include <shellapi.h>

namespace {
uint64_t RandomSeed()
{
    LARGE_INTEGER now = {};
    QueryPerformanceCounter(&now);
    Rng mix(static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32));
    return mix.Next() % 1000000000ull; // short enough to type
}

bool ParseOptions(SoakOptions& options)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool timed = false;
    for (int i = 1; i < count; ++i) {
        std::wstring name = arguments[i];
        const wchar_t* value = i + 1 < count ? arguments[i + 1] : nullptr;
        if (name == L"--verbose") {
            options.verbose = true;
        } else if (value == nullptr) {
            return false;
        } else if (name == L"--seed") {
            options.seed =
                std::wstring(value) == L"random" ? RandomSeed() : wcstoull(value, nullptr, 10);
            ++i;
        } else if (name == L"--seconds") {
            options.seconds = static_cast<DWORD>(wcstoul(value, nullptr, 10));
            timed = true;
            ++i;
        } else if (name == L"--reach" || name == L"--hang") {
            std::string& kinds = name == L"--reach" ? options.reach : options.hangAtEnd;
            for (const wchar_t* c = value; *c != 0; ++c)
                kinds += static_cast<char>(*c);
            ++i;
        } else if (name == L"--operations") {
            options.operations = static_cast<int>(wcstol(value, nullptr, 10));
            ++i;
        } else {
            return false;
        }
    }
    if (options.operations > 0 && !timed) options.seconds = 0;
    return true;
}
} // namespace

int main()
{
    SoakOptions options;
    if (!ParseOptions(options)) {
        printf("usage: soak [--seed N|random] [--seconds N] [--operations N] [--reach K,K|all] "
               "[--hang K,K|all] [--verbose]\n");
        return 2;
    }
    std::string limits;
    if (options.seconds > 0) limits += ", " + std::to_string(options.seconds) + " s of operations";
    if (options.operations > 0) limits += ", " + std::to_string(options.operations) + " operations";
    printf("soak: seed %llu%s\n", static_cast<unsigned long long>(options.seed), limits.c_str());
    fflush(stdout);
    Soak soak(options);
    if (!soak.Prepare()) return 2;
    soak.Run();
    soak.Finish();
    soak.Report();
    return soak.anyBroken() ? 1 : 0;
}
