#pragma once

// Runs a console measurement and its reference in turns (A B A B ...) after a warm-up, and
// prints one table row: the median of each side, their ratio and difference, and the goal.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Measure = std::function<double()>; // one sample, in the row's unit

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Goal
{
    double maxRatio = 0;      // console / reference, 0 = not set
    double maxDifference = 0; // console - reference, in the unit, 0 = not set
    double maxAbsolute = 0;   // console alone, 0 = not set
};

inline std::string describe(const Goal& g, const char* unit)
{
    std::string s;
    char buf[64];
    if (g.maxAbsolute > 0) {
        std::snprintf(buf, sizeof buf, "<= %g %s", g.maxAbsolute, unit);
        s += buf;
    }
    if (g.maxRatio > 0) {
        std::snprintf(buf, sizeof buf, "%s<= %gx", s.empty() ? "" : ", ", g.maxRatio);
        s += buf;
    }
    if (g.maxDifference > 0) {
        std::snprintf(buf, sizeof buf, "%s<= %g %s more", s.empty() ? "" : ", ", g.maxDifference, unit);
        s += buf;
    }
    return s;
}

// Prints "| name | console | reference | ratio | difference | goal | met |"; a row without a goal
// is for information ("none", "-").
inline bool compare(const char* name, const char* unit, const Measure& console, const Measure& reference,
                    const Goal& goal, int rounds = 7, int warmup = 1)
{
    for (int i = 0; i < warmup; ++i) {
        console();
        reference();
    }
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(console());
        b.push_back(reference());
    }
    const double ma = median(a), mb = median(b);
    const double ratio = mb > 0 ? ma / mb : 0;
    const double diff = ma - mb;
    bool met = true;
    if (goal.maxRatio > 0 && ratio > goal.maxRatio)
        met = false;
    if (goal.maxDifference > 0 && diff > goal.maxDifference)
        met = false;
    if (goal.maxAbsolute > 0 && ma > goal.maxAbsolute)
        met = false;
    const std::string goalText = describe(goal, unit);
    std::printf("| %s | %.3f %s | %.3f %s | %.2fx | %+.3f %s | %s | %s |\n", name, ma, unit, mb, unit, ratio,
                diff, unit, goalText.empty() ? "none" : goalText.c_str(),
                goalText.empty() ? "-"
                : met            ? "yes"
                                 : "NO");
    std::fflush(stdout);
    return met;
}

template <class F> double millisecondsOf(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace bench
