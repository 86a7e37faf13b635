#include "core/history/ControlSequenceScanner.hpp"

#include <bit>
#include <cstring>

namespace corvane {

namespace {

constexpr std::uint8_t escape = 0x1b;

// The old carry followed by the chunk, without copying the chunk.
class Joined {
public:
    Joined(const std::vector<std::uint8_t>& carry, std::span<const std::uint8_t> chunk)
        : carry_(carry), chunk_(chunk) {}

    std::size_t size() const { return carry_.size() + chunk_.size(); }
    std::uint8_t operator[](std::size_t i) const {
        return i < carry_.size() ? carry_[i] : chunk_[i - carry_.size()];
    }

    bool startsWithAt(std::size_t i, std::string_view bytes) const {
        if (bytes.size() > size() - i) return false;
        if (i >= carry_.size()) {
            // Sequences are short, and most differ within two bytes.
            const std::uint8_t* at = chunk_.data() + (i - carry_.size());
            for (std::size_t k = 0; k < bytes.size(); ++k)
                if (at[k] != static_cast<std::uint8_t>(bytes[k])) return false;
            return true;
        }
        for (std::size_t k = 0; k < bytes.size(); ++k)
            if ((*this)[i + k] != static_cast<std::uint8_t>(bytes[k])) return false;
        return true;
    }

private:
    const std::vector<std::uint8_t>& carry_;
    std::span<const std::uint8_t> chunk_;
};

// For each byte, the sequences (bit k for entry k) that have it right after
// the escape, and those that have it two places after it; sequences of two
// bytes end before the second place.
using SequenceSet = std::uint32_t;
static_assert(ControlSequenceScanner::sequences.size() <= 32);

constexpr std::array<SequenceSet, 256> sequencesWithByte(std::size_t place) {
    std::array<SequenceSet, 256> sets{};
    for (std::size_t k = 0; k < ControlSequenceScanner::sequences.size(); ++k) {
        const std::string_view bytes = ControlSequenceScanner::sequences[k].bytes;
        if (bytes.size() > place) sets[static_cast<std::uint8_t>(bytes[place])] |= SequenceSet{1} << k;
    }
    return sets;
}
constexpr auto secondBytes = sequencesWithByte(1);
constexpr auto thirdBytes = sequencesWithByte(2);
constexpr SequenceSet twoByteSequences = [] {
    SequenceSet set = 0;
    for (std::size_t k = 0; k < ControlSequenceScanner::sequences.size(); ++k)
        if (ControlSequenceScanner::sequences[k].bytes.size() <= 2) set |= SequenceSet{1} << k;
    return set;
}();

// The sequences that may start at an escape that `rest` bytes of the chunk
// begin with, judged by the two bytes after it: most escapes set colours or
// move the cursor, and start none.
SequenceSet candidates(const std::uint8_t* at, std::size_t rest) {
    if (rest < 2) return 0; // every sequence has two bytes at least
    SequenceSet set = secondBytes[at[1]];
    if (rest >= 3) set &= thirdBytes[at[2]] | twoByteSequences;
    return set;
}

} // namespace

std::vector<ControlSequenceScanner::Match> ControlSequenceScanner::scan(std::span<const std::uint8_t> chunk) {
    const Joined data(carry, chunk);
    const std::size_t carried = carry.size();
    std::vector<Match> matches;

    auto matchAt = [&](std::size_t i) {
        for (const auto& sequence : sequences) {
            if (data.startsWithAt(i, sequence.bytes)) {
                matches.push_back(Match{i >= carried ? i - carried : 0, sequence.kind});
                return;
            }
        }
    };
    for (std::size_t i = 0; i < carried; ++i)
        if (carry[i] == escape) matchAt(i);
    // Output is mostly text: jump from escape to escape.
    for (std::size_t at = 0; at < chunk.size();) {
        const void* found = std::memchr(chunk.data() + at, escape, chunk.size() - at);
        if (found == nullptr) break;
        std::size_t position =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - chunk.data());
        // The first candidate in table order that stands there wins.
        for (SequenceSet set = candidates(chunk.data() + position, chunk.size() - position); set != 0;
             set &= set - 1) {
            const Sequence& sequence = sequences[static_cast<std::size_t>(std::countr_zero(set))];
            if (data.startsWithAt(carried + position, sequence.bytes)) {
                matches.push_back(Match{position, sequence.kind});
                break;
            }
        }
        at = position + 1;
    }

    // Only the last escape of the final bytes can start an unfinished sequence
    // worth keeping; a complete one was reported above and is never carried.
    std::vector<std::uint8_t> nextCarry;
    const std::size_t total = data.size();
    const std::size_t window = std::min(longest - 1, total);
    for (std::size_t back = 1; back <= window; ++back) {
        const std::size_t start = total - back;
        if (data[start] != escape) continue;
        for (const auto& sequence : sequences) {
            if (sequence.bytes.size() > back && data.startsWithAt(start, sequence.bytes.substr(0, back))) {
                for (std::size_t i = start; i < total; ++i)
                    nextCarry.push_back(data[i]);
                break;
            }
        }
        break;
    }
    carry = std::move(nextCarry);
    return matches;
}

} // namespace corvane
