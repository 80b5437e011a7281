/*
 * Timing, waiting, statistics and text formatting for the benchmark driver. NowMs is the one clock
 * all waits and latencies are measured against.
 */
#include "measuring.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

double NowMs()
{
    // The counter frequency is read once, on the first call.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

void PauseMicroseconds(double microseconds)
{
    double until = NowMs() + microseconds / 1000.0;
    // Spins on the clock while yielding the rest of each time slice instead of sleeping.
    while (NowMs() < until)
        SwitchToThread();
}

void SleepUntil(double atMs)
{
    for (;;) {
        double left = atMs - NowMs();
        if (left <= 0) return;
        // Sleeps most of a long wait and yields through the last 1.5 to 2 ms: with 10 ms left it
        // sleeps 8 ms, then the loop looks again.
        if (left > 2.0)
            Sleep(static_cast<DWORD>(left - 1.5));
        else
            SwitchToThread();
    }
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    // An even count averages the two middle values: {1, 2, 3, 4} gives 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double percent)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    auto rank =
        static_cast<size_t>(std::ceil(percent / 100.0 * static_cast<double>(values.size())));
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    // The first vsnprintf uses up its list, so the length is measured on a copy.
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length, an encoding error, gives an empty string.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size plus one lets vsnprintf write its NUL into the terminator place of the string.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string Megabytes(double bytes)
{
    return Format("%.2f MB", bytes / (1024.0 * 1024.0));
}

std::string Milliseconds(double ms)
{
    return Format("%.2f ms", ms);
}

const char* Verdict(bool met)
{
    return met ? "met" : "**NOT met**";
}

void Progress(const std::string& text)
{
    std::fprintf(stderr, "[bench] %s\n", text.c_str());
    std::fflush(stderr);
}

void Report::Row(const std::string& figure, const std::string& how, const std::string& glimvane,
                 const std::string& baseline, const std::string& result, const std::string& target,
                 const std::string& verdict)
{
    rows.push_back("| " + figure + " | " + how + " | " + glimvane + " | " + baseline + " | " +
                   result + " | " + target + " | " + verdict + " |");
}

void Report::Print() const
{
    std::printf("| figure | how | Glimvane | baseline | result | target | verdict |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const std::string& row : rows)
        std::printf("%s\n", row.c_str());
    std::printf("\n");
    for (const std::string& note : notes)
        std::printf("- %s\n", note.c_str());
    std::fflush(stdout);
}
