#pragma once

// The two figures every benchmark prints for a series of timings.
#include <algorithm>
#include <vector>

struct Figures
{
    double median = 0;
    double worst = 0;
};

inline Figures Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}
