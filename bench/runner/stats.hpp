// Order statistics for the benchmark's samples.
#pragma once

#include <span>
#include <vector>

namespace bench {

struct Summary {
    double median = 0, min = 0, max = 0;
    size_t count = 0;
};

// Nearest-rank percentile (`p` in 0..100) of `samples`; 0 when empty.
double percentile(std::vector<double> samples, double p);
Summary summarize(std::span<const double> samples);

}  // namespace bench
