#include "core/arrange/ResizeScheduler.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane::ResizeScheduler {

std::set<std::int64_t> select(const std::vector<Candidate>& candidates, double budget) {
    std::vector<Candidate> sorted = candidates;
    // A NaN lag sorts last, as if it lagged least; comparing it plainly would
    // break the ordering the sort relies on.
    const auto lagKey = [](double lag) {
        return std::isnan(lag) ? -std::numeric_limits<double>::infinity() : lag;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Candidate& a, const Candidate& b) {
        const double la = lagKey(a.lag), lb = lagKey(b.lag);
        if (la != lb) return la > lb;
        return a.id < b.id;
    });
    std::set<std::int64_t> taken;
    double total = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i == 0 || total + sorted[i].cost <= budget) {
            taken.insert(sorted[i].id);
            total += sorted[i].cost;
        }
    }
    return taken;
}

} // namespace corvane::ResizeScheduler
