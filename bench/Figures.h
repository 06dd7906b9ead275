#pragma once
// The figures a benchmark reports for a measure taken over several runs.

#include <algorithm>
#include <vector>

namespace bench {

struct Figures {
    double min, median, max;
};

/// Min, median and max of `v`, which must not be empty.
inline Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace bench
