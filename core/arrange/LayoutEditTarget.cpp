/*
 * Drops projects without windows, then runs one ranking over ever wider choices, with the origin
 * project checked in between; the first step that yields a project decides. If no project has a
 * window, there is no result.
 */
#include "core/arrange/LayoutEditTarget.hpp"

#include <algorithm>

namespace corvane::LayoutEditTarget {

namespace {

// |a - b| without overflow, whatever the two counts are.
std::uint64_t difference(std::int64_t a, std::int64_t b) {
    // Converting before subtracting keeps the arithmetic unsigned, so even the largest and
    // smallest int64 values give their true distance, 2^64 - 1.
    return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                 : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

} // namespace

std::optional<Uuid> choose(std::int64_t slots, const std::optional<Uuid>& origin, const std::optional<Uuid>& active,
                           const std::vector<Candidate>& projects) {
    std::vector<const Candidate*> eligible;
    for (const auto& p : projects)
        if (p.windowCount >= 1) eligible.push_back(&p);

    const auto best = [&](auto keep) -> std::optional<Uuid> {
        const Candidate* b = nullptr;
        for (const Candidate* c : eligible) {
            if (!keep(*c)) continue;
            if (!b) {
                b = c;
                continue;
            }
            const std::uint64_t dc = difference(c->windowCount, slots);
            const std::uint64_t db = difference(b->windowCount, slots);
            // With 3 slots, counts of 2 and 4 are both 1 away, so the active project wins.
            // Otherwise the leader stays on a tie, which keeps list order.
            if (dc < db || (dc == db && c->id == active && b->id != active)) b = c;
        }
        if (!b) return std::nullopt;
        return b->id;
    };

    if (auto chosen = best([](const Candidate& c) { return c.usesLayout; })) return chosen;
    if (origin && std::any_of(eligible.begin(), eligible.end(), [&](const Candidate* c) { return c->id == *origin; }))
        return origin;
    // Every project kept here has distance 0, so only the active project and list order decide.
    if (auto chosen = best([&](const Candidate& c) { return c.windowCount == slots; })) return chosen;
    return best([](const Candidate&) { return true; });
}

} // namespace corvane::LayoutEditTarget
