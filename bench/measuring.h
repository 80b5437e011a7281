#pragma once

// The driver's clock, its statistics and the text of its report.

#include <string>
#include <vector>

// Milliseconds from QueryPerformanceCounter.
double NowMs();

// Waits while giving the processor away between looks: a tight loop of server requests would
// slow the very server that the measured program needs to answer.
void PauseMicroseconds(double microseconds);
void SleepUntil(double atMs);

double Median(std::vector<double> values);
// Nearest rank: of 200 samples, p99 is the 198th smallest; p0 is the smallest.
double Percentile(std::vector<double> values, double percent);

std::string Format(const char* format, ...);
std::string Megabytes(double bytes);
std::string Milliseconds(double ms);
const char* Verdict(bool met);
// A line on stderr, so the table on stdout stays clean.
void Progress(const std::string& text);

// What a run of the driver prints: one table row per figure, then notes.
struct Report {
    std::vector<std::string> rows;
    std::vector<std::string> notes;

    // | figure | how | Glimvane | baseline | result | target | verdict |
    void Row(const std::string& figure, const std::string& how, const std::string& glimvane,
             const std::string& baseline, const std::string& result, const std::string& target,
             const std::string& verdict);
    void Note(const std::string& note) { notes.push_back(note); }
    void Print() const;
};
