/*
 * Sorts a copy of the samples, so the caller's order is kept, and reads the statistics by
 * position; empty input gives zeros.
 */
#include "stats.hpp"

#include <algorithm>
#include <cmath>

namespace bench {

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // For 20 samples, p = 99 gives ceil(19.8), rank 20 and index 19. The clamp lifts rank 0 to 1.
    auto rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

Summary summarize(std::span<const double> samples) {
    Summary s;
    s.count = samples.size();
    if (samples.empty()) return s;
    std::vector<double> sorted(samples.begin(), samples.end());
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    s.median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    s.min = sorted.front();
    s.max = sorted.back();
    return s;
}

}  // namespace bench
