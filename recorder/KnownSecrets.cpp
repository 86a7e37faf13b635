#include "recorder/KnownSecrets.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/history/SecretRedactor.hpp"

namespace corvane {

namespace {

constexpr std::array<bool, 256> secretBytes = [] {
    std::array<bool, 256> bytes{};
    for (int b = 0; b < 256; ++b)
        bytes[static_cast<std::size_t>(b)] = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                                             (b >= 'a' && b <= 'z') || b == '-' || b == '_' || b == '+' ||
                                             b == '/' || b == '=';
    return bytes;
}();

// The last characters of the tokens' prefixes: a masked run right after one
// is a token's body.
constexpr std::array<bool, 256> prefixEnds = [] {
    std::array<bool, 256> ends{};
    for (const SecretRedactor::Pattern& pattern : SecretRedactor::patterns)
        ends[static_cast<std::uint8_t>(pattern.prefix.back())] = true;
    return ends;
}();

constexpr std::size_t fewestSlots = 64;

// The eight characters at `at` as a piece: the first in the highest byte.
std::uint64_t pieceAt(const char* at) {
    std::uint64_t piece = 0;
    std::memcpy(&piece, at, sizeof piece);
    return std::endian::native == std::endian::little ? __builtin_bswap64(piece) : piece;
}

std::uint8_t byteOf(std::uint64_t piece, std::size_t k) {
    return static_cast<std::uint8_t>(piece >> (8 * k));
}

// Whether a piece looks like no ordinary text (the header states the rule).
bool distinctive(std::uint64_t piece) {
    bool digit = false;
    bool upper = false;
    bool lower = false;
    bool digitsOnly = true;
    std::array<std::uint8_t, KnownSecrets::span> seen{};
    std::size_t distinct = 0;
    for (std::size_t k = 0; k < KnownSecrets::span; ++k) {
        const std::uint8_t b = byteOf(piece, k);
        const bool isDigit = b >= '0' && b <= '9';
        digit = digit || isDigit;
        upper = upper || (b >= 'A' && b <= 'Z');
        lower = lower || (b >= 'a' && b <= 'z');
        digitsOnly = digitsOnly && isDigit;
        if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(distinct), b) ==
            seen.begin() + static_cast<std::ptrdiff_t>(distinct))
            seen[distinct++] = b;
    }
    return distinct >= 5 && !digitsOnly && (digit || (upper && lower));
}

// Whether a run of a key block reads as a line of base64.
bool looksLikeKeyLine(std::string_view run) {
    if (run.size() < KnownSecrets::shortestKeyRun) return false;
    bool upper = false;
    bool lower = false;
    bool digit = false;
    for (const char c : run) {
        upper = upper || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
        digit = digit || (c >= '0' && c <= '9');
    }
    return upper && lower && digit;
}

} // namespace

bool KnownSecrets::inSecret(std::uint8_t byte) { return secretBytes[byte]; }

void KnownSecrets::learn(std::string_view secret, Kind kind) {
    for (std::size_t at = 0; at < secret.size();) {
        // One run of secret characters at a time (a secret is one run).
        std::size_t end = at;
        while (end < secret.size() && inSecret(static_cast<std::uint8_t>(secret[end]))) ++end;
        const std::string_view run = secret.substr(at, end - at);
        at = end + 1;
        if (run.size() < span || (kind == Kind::keyBlockRun && !looksLikeKeyLine(run))) continue;
        std::uint64_t piece = 0;
        for (std::size_t k = 0; k < run.size(); ++k) {
            piece = (piece << 8) | static_cast<std::uint8_t>(run[k]);
            if (k + 1 >= span && distinctive(piece) && !contains(piece)) insert(piece);
        }
    }
}

bool KnownSecrets::contains(std::uint64_t piece) const {
    if (count_ == 0) return false;
    const std::size_t bit = filterBit(piece);
    if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return false;
    const std::size_t last = slots_.size() - 1;
    for (std::size_t at = (piece * 0x9E3779B97F4A7C15ULL) >> shift_;; at = (at + 1) & last) {
        if (slots_[at] == piece) return true;
        if (slots_[at] == 0) return false;
    }
}

void KnownSecrets::insert(std::uint64_t piece) {
    makeRoom(1);
    learned_.push_back(piece);
    place(piece);
}

void KnownSecrets::place(std::uint64_t piece) {
    const std::size_t last = slots_.size() - 1;
    std::size_t at = (piece * 0x9E3779B97F4A7C15ULL) >> shift_;
    while (slots_[at] != 0) at = (at + 1) & last;
    slots_[at] = piece;
    const std::size_t bit = filterBit(piece);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    // Its characters as they stand in a text, and each four of them.
    char text[span];
    for (std::size_t k = 0; k < span; ++k) text[k] = static_cast<char>(byteOf(piece, span - 1 - k));
    if (quads_.empty()) quads_.assign(quadWords, 0);
    for (std::size_t k = 0; k + 4 <= span; ++k) {
        const std::size_t quad = quadBit(text + k);
        quads_[quad / 64] |= std::uint64_t{1} << (quad % 64);
    }
    ++count_;
}

bool KnownSecrets::mayHoldQuad(const char* at) const {
    const std::size_t quad = quadBit(at);
    return (quads_[quad / 64] >> (quad % 64) & 1) != 0;
}

std::size_t KnownSecrets::quadBit(const char* at) {
    std::uint32_t quad = 0;
    std::memcpy(&quad, at, sizeof quad);
    return (quad * 0x9E3779B1U) >> (32 - quadBits);
}

void KnownSecrets::makeRoom(std::size_t count) {
    if (count_ + count > mostPieces) {
        // The oldest quarter is forgotten.
        learned_.erase(learned_.begin(), learned_.begin() + static_cast<std::ptrdiff_t>(mostPieces / 4));
        rebuild(slots_.size());
    }
    // At most half the slots taken, so a search ends soon.
    if (2 * (count_ + count) > slots_.size()) rebuild(std::max(fewestSlots, 2 * slots_.size()));
}

void KnownSecrets::rebuild(std::size_t slots) {
    slots_.assign(slots, 0);
    filter_.fill(0);
    quads_.assign(quadWords, 0);
    shift_ = 64 - std::countr_zero(slots);
    count_ = 0;
    for (const std::uint64_t piece : learned_) place(piece);
}

std::size_t KnownSecrets::find(std::string_view text, Window& window, std::vector<Run>& into,
                               std::span<const Resumed> resumed) const {
    if (count_ == 0) {
        window.reset();
        return 0;
    }
    // Where secrets masked before go on: a character at a time.
    if (!resumed.empty()) return findSlowly(text, window, into, resumed);
    // The pieces that begin in the text before, a character at a time;
    // then those in the text, eight characters at once wherever eight
    // secret characters stand in a row.
    const std::size_t first = into.size();
    const std::size_t before = findSlowly(text.substr(0, std::min(text.size(), span - 1)), window, into, {});
    if (text.size() < span) return before;
    // Every run of eight holds four characters from a multiple of four on:
    // only where those may be part of a known piece are the runs around
    // them looked up.
    const std::size_t lastStart = text.size() - span;
    std::size_t next = 0; // the first run not looked up yet
    for (std::size_t quad = 0; quad + 4 <= text.size(); quad += 4) {
        if (!mayHoldQuad(text.data() + quad)) continue;
        for (std::size_t at = std::max(next, quad >= 4 ? quad - 4 : 0); at <= std::min(quad, lastStart); ++at) {
            if (!contains(pieceAt(text.data() + at))) continue;
            if (into.size() > first && into.back().end >= at)
                into.back().end = at + span;
            else
                into.push_back({at, at + span});
        }
        next = std::max(next, std::min(quad, lastStart) + 1);
    }
    // Where the next text goes on from: the last characters of this one.
    window.bytes_ = pieceAt(text.data() + text.size() - span);
    window.run_ = 0;
    while (window.run_ < span && secretBytes[static_cast<std::uint8_t>(text[text.size() - 1 - window.run_])])
        ++window.run_;
    return before;
}

std::size_t KnownSecrets::findSlowly(std::string_view text, Window& window, std::vector<Run>& into,
                                     std::span<const Resumed> resumed) const {
    const std::size_t first = into.size();
    std::uint64_t bytes = window.bytes_;
    std::size_t run = window.run_;
    std::size_t before = 0;
    // Where the last secret resumed: its masks need no masking again.
    std::size_t floor = 0;
    auto next = resumed.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (!secretBytes[b]) {
            run = 0;
            continue;
        }
        while (next != resumed.end() && next->at < i) ++next;
        if (next != resumed.end() && next->at == i && run == 0) {
            bytes = next->before;
            run = span - 1;
            floor = i;
        }
        bytes = (bytes << 8) | b;
        if (++run < span || !contains(bytes)) continue;
        const std::size_t end = i + 1;
        std::size_t begin = 0;
        if (end >= floor + span)
            begin = end - span;
        else if (floor > 0)
            begin = floor;
        else
            before = std::max(before, span - end);
        if (into.size() > first && into.back().end >= begin)
            into.back().end = end;
        else
            into.push_back({begin, end});
    }
    window.bytes_ = bytes;
    window.run_ = std::min(run, span);
    return before;
}

void KnownSecrets::mask(std::string& text) const {
    if (empty()) return;
    Window window;
    std::vector<Run> runs;
    find(text, window, runs);
    for (const Run& run : runs)
        std::fill(text.begin() + static_cast<std::ptrdiff_t>(run.begin),
                  text.begin() + static_cast<std::ptrdiff_t>(run.end),
                  static_cast<char>(SecretRedactor::mask));
}

void KnownSecrets::Capture::masked(std::uint64_t position, char shown, char before, KnownSecrets& into) {
    if (!secret_.empty() && position != next_) end(into);
    if (secret_.empty()) {
        kind_ = prefixEnds[static_cast<std::uint8_t>(before)] ? Kind::tokenBody : Kind::keyBlockRun;
    } else if (secret_.size() >= mostSecretBytes) {
        into.learn(secret_, kind_);
        secret_.erase(0, secret_.size() - (span - 1));
        // The rest of a secret learned already needs no more than a piece.
        kind_ = Kind::tokenBody;
    }
    secret_.push_back(shown);
    next_ = position + 1;
}

void KnownSecrets::Capture::continues(std::uint64_t position, std::string_view shownBefore, KnownSecrets& into) {
    if (!secret_.empty() && position == next_) return;
    end(into);
    secret_.assign(shownBefore);
    // Its start was learned already: no more than a piece is needed.
    kind_ = Kind::tokenBody;
    next_ = position;
}

void KnownSecrets::Capture::end(KnownSecrets& into) {
    if (secret_.empty()) return;
    into.learn(secret_, kind_);
    secret_.clear();
}

void KnownSecrets::Masked::remember(std::uint32_t origin, char shown) {
    if (origin == 0 || !shown_.emplace(origin, shown).second) return;
    order_.push_back(origin);
    if (order_.size() <= most) return;
    shown_.erase(order_.front());
    order_.pop_front();
}

char KnownSecrets::Masked::shown(std::uint32_t origin) const {
    const auto found = shown_.find(origin);
    return found == shown_.end() ? 0 : found->second;
}

} // namespace corvane
