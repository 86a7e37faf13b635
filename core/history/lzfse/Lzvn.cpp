#include "core/history/lzfse/Lzvn.hpp"

#include "core/history/lzfse/LzfseFormat.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace corvane::lzfse {

namespace {

// Opcode classes. The match opcodes put L (literals that follow the opcode), M
// (match length) and D (distance) in these bit fields:
//   smallDistance     LLMMMDDD DDDDDDDD              M = MMM + 3, D < 0x600
//   mediumDistance    101LLMMM DDDDDDMM DDDDDDDD     M = MMMMM + 3, D 14 bits
//   largeDistance     LLMMM111 DDDDDDDD DDDDDDDD     M = MMM + 3, D 16 bits
//   previousDistance  LLMMM110                       M = MMM + 3
//   smallMatch        1111MMMM                       M 1..15, previous distance
//   largeMatch        11110000 MMMMMMMM              M = byte + 16
//   smallLiterals     1110LLLL                       L 1..15
//   largeLiterals     11100000 LLLLLLLL              L = byte + 16
enum class Op : std::uint8_t {
    smallDistance,
    mediumDistance,
    largeDistance,
    previousDistance,
    smallMatch,
    largeMatch,
    smallLiterals,
    largeLiterals,
    nop,
    endOfStream,
    undefined,
};

constexpr std::array<Op, 256> kOpTable = [] {
    std::array<Op, 256> t{};
    for (int op = 0; op < 256; ++op) {
        Op kind;
        if (op == 0x06) kind = Op::endOfStream;
        else if (op == 0x0E || op == 0x16) kind = Op::nop;
        else if ((op & 7) == 6 && op < 0x40) kind = Op::undefined; // previous distance without literals
        else if (op >= 0x70 && op <= 0x7F) kind = Op::undefined;
        else if (op >= 0xD0 && op <= 0xDF) kind = Op::undefined;
        else if (op >= 0xA0 && op <= 0xBF) kind = Op::mediumDistance;
        else if (op == 0xE0) kind = Op::largeLiterals;
        else if (op > 0xE0 && op < 0xF0) kind = Op::smallLiterals;
        else if (op == 0xF0) kind = Op::largeMatch;
        else if (op > 0xF0) kind = Op::smallMatch;
        else if ((op & 7) == 7) kind = Op::largeDistance;
        else if ((op & 7) == 6) kind = Op::previousDistance;
        else kind = Op::smallDistance;
        t[op] = kind;
    }
    return t;
}();

// Copies `n` literal bytes; the output may fill up first (or just then).
BlockResult putLiterals(const std::uint8_t* src, std::size_t n, std::size_t blockEnd, DecodeOutput& out) {
    if (n > blockEnd - out.produced) return BlockResult::error;
    const std::size_t room = out.capacity - out.produced;
    const std::size_t k = std::min(n, room);
    std::memcpy(out.data + out.produced, src, k);
    out.produced += k;
    // A full output ends the decode: what follows is never read.
    return out.produced == out.capacity ? BlockResult::full : BlockResult::done;
}

// Copies a match of `n` bytes from `distance` back; the output may fill up
// first (or just then).
BlockResult putMatch(std::size_t distance, std::size_t n, std::size_t blockEnd, DecodeOutput& out) {
    if (distance == 0 || distance > out.produced) return BlockResult::error;
    if (n > blockEnd - out.produced) return BlockResult::error;
    const std::size_t room = out.capacity - out.produced;
    const std::size_t k = std::min(n, room);
    std::uint8_t* dst = out.data + out.produced;
    const std::uint8_t* src = dst - distance;
    if (distance >= k) std::memcpy(dst, src, k);
    else
        for (std::size_t i = 0; i < k; ++i) dst[i] = src[i];
    out.produced += k;
    return out.produced == out.capacity ? BlockResult::full : BlockResult::done;
}

} // namespace

BlockResult decodeLzvn(std::span<const std::uint8_t> payload, std::uint32_t rawSize, DecodeOutput& out) {
    const std::uint8_t* const src = payload.data();
    const std::size_t size = payload.size();
    const std::size_t blockEnd = out.produced + rawSize;
    std::size_t i = 0;
    std::size_t distance = 0; // none yet
    while (i < size) {
        const std::uint8_t op = src[i];
        std::size_t literals = 0;
        std::size_t match = 0;
        std::size_t opSize = 1;
        switch (kOpTable[op]) {
        case Op::endOfStream:
            return out.produced == blockEnd ? BlockResult::done : BlockResult::error;
        case Op::nop:
            ++i;
            continue;
        case Op::undefined:
            return BlockResult::error;
        case Op::smallLiterals:
            literals = op & 15;
            break;
        case Op::largeLiterals:
            if (size - i < 2) return BlockResult::error;
            literals = std::size_t{src[i + 1]} + 16;
            opSize = 2;
            break;
        case Op::smallMatch:
            match = op & 15;
            break;
        case Op::largeMatch:
            if (size - i < 2) return BlockResult::error;
            match = std::size_t{src[i + 1]} + 16;
            opSize = 2;
            break;
        case Op::smallDistance:
            if (size - i < 2) return BlockResult::error;
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            distance = (std::size_t{op & 7u} << 8) | src[i + 1];
            opSize = 2;
            break;
        case Op::mediumDistance: {
            if (size - i < 3) return BlockResult::error;
            const std::uint16_t w = load16(src + i + 1);
            literals = (op >> 3) & 3;
            match = (((op & 7u) << 2) | (w & 3u)) + 3;
            distance = w >> 2;
            opSize = 3;
            break;
        }
        case Op::largeDistance:
            if (size - i < 3) return BlockResult::error;
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            distance = load16(src + i + 1);
            opSize = 3;
            break;
        case Op::previousDistance:
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            break;
        }
        i += opSize;
        if (literals != 0) {
            if (literals > size - i) return BlockResult::error;
            const BlockResult r = putLiterals(src + i, literals, blockEnd, out);
            if (r != BlockResult::done) return r;
            i += literals;
        }
        if (match != 0) {
            const BlockResult r = putMatch(distance, match, blockEnd, out);
            if (r != BlockResult::done) return r;
        }
    }
    return BlockResult::error; // no end-of-stream opcode
}

// ---------------------------------------------------------------- encoder

namespace {

constexpr int kHashBits = 12;
constexpr std::size_t kMaxDistance = 0xFFFF;
constexpr std::size_t kMinMatch = 4;
constexpr int kMaxChain = 64;

inline std::uint32_t hash4(const std::uint8_t* p) {
    return (load32(p) * 2654435761u) >> (32 - kHashBits);
}

// Most bytes that literals(n) writes: two per run of up to 271, and the bytes.
constexpr std::size_t literalsBound(std::size_t n) { return n + 2 * (n / 271 + 1); }
// Most bytes that match(...) writes: a 3-byte opcode, 3 literals, and two bytes
// per further 271 bytes of match.
constexpr std::size_t matchBound(std::size_t length) { return 6 + 2 * (length / 271 + 1); }

class LzvnWriter {
public:
    LzvnWriter(std::uint8_t* out, std::size_t capacity) : out_(out), begin_(out), end_(out + capacity) {}

    bool hasRoom(std::size_t n) const { return static_cast<std::size_t>(end_ - out_) >= n; }

    void literals(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const std::size_t k = std::min<std::size_t>(n, 271);
            if (k < 16) {
                *out_++ = static_cast<std::uint8_t>(0xE0 | k);
            } else {
                *out_++ = 0xE0;
                *out_++ = static_cast<std::uint8_t>(k - 16);
            }
            std::memcpy(out_, p, k);
            out_ += k;
            p += k;
            n -= k;
        }
    }

    // A match of `length` (>= 3) at `distance`, preceded by `n` (<= 3) literals.
    void match(const std::uint8_t* lits, std::size_t n, std::size_t distance, std::size_t length) {
        // Longest match the one-byte-field opcodes carry with n literals (the
        // larger field values are taken by other opcodes).
        static constexpr std::size_t kShortMax[4] = {10, 8, 6, 4};
        std::size_t first;
        if (distance == previous_ && n > 0) {
            first = std::min(length, kShortMax[n]);
            *out_++ = static_cast<std::uint8_t>((n << 6) | ((first - 3) << 3) | 6);
        } else if (distance == previous_) {
            first = 0; // the whole match goes into match opcodes below
        } else if (distance < 0x600) {
            first = std::min(length, kShortMax[n]);
            *out_++ = static_cast<std::uint8_t>((n << 6) | ((first - 3) << 3) | (distance >> 8));
            *out_++ = static_cast<std::uint8_t>(distance);
        } else if (distance < 0x4000) {
            first = std::min<std::size_t>(length, 34);
            const std::size_t m = first - 3;
            *out_++ = static_cast<std::uint8_t>(0xA0 | (n << 3) | (m >> 2));
            store16(out_, static_cast<std::uint16_t>((distance << 2) | (m & 3)));
            out_ += 2;
        } else {
            first = std::min(length, kShortMax[n]);
            *out_++ = static_cast<std::uint8_t>((n << 6) | ((first - 3) << 3) | 7);
            store16(out_, static_cast<std::uint16_t>(distance));
            out_ += 2;
        }
        std::memcpy(out_, lits, n);
        out_ += n;
        previous_ = distance;
        std::size_t rest = length - first;
        while (rest > 0) {
            const std::size_t k = std::min<std::size_t>(rest, 271);
            if (k < 16) {
                *out_++ = static_cast<std::uint8_t>(0xF0 | k);
            } else {
                *out_++ = 0xF0;
                *out_++ = static_cast<std::uint8_t>(k - 16);
            }
            rest -= k;
        }
    }

    void end() {
        *out_++ = 0x06;
        std::memset(out_, 0, 7);
        out_ += 7;
    }

    std::size_t size() const { return static_cast<std::size_t>(out_ - begin_); }

private:
    std::uint8_t* out_;
    std::uint8_t* begin_;
    std::uint8_t* end_;
    std::size_t previous_ = 0;
};

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

class LzvnMatcher {
public:
    explicit LzvnMatcher(std::span<const std::uint8_t> src)
        : src_(src), head_(std::size_t{1} << kHashBits, -1), chain_(src.size(), -1) {}

    void insert(std::size_t p) {
        if (p + 4 > src_.size()) return;
        const std::uint32_t h = hash4(src_.data() + p);
        chain_[p] = head_[h];
        head_[h] = static_cast<std::int32_t>(p);
    }

    Match find(std::size_t p, std::size_t previousDistance) const {
        Match best;
        const std::size_t limit = src_.size() - p;
        if (limit < kMinMatch) return best;
        const std::uint8_t* cur = src_.data() + p;
        // The last distance costs the fewest bytes: take it when it is as long.
        if (previousDistance != 0 && previousDistance <= p) {
            const std::size_t n = matchLength(cur, cur - previousDistance, limit);
            if (n >= kMinMatch) best = {n, previousDistance};
        }
        std::int32_t cand = head_[hash4(cur)];
        for (int depth = 0; cand >= 0 && depth < kMaxChain; ++depth) {
            const std::size_t d = p - static_cast<std::size_t>(cand);
            if (d > kMaxDistance) break;
            const std::size_t n = matchLength(cur, src_.data() + cand, limit);
            if (n > best.length) best = {n, d};
            cand = chain_[static_cast<std::size_t>(cand)];
        }
        return best;
    }

private:
    std::span<const std::uint8_t> src_;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> chain_;
};

} // namespace

std::size_t encodeLzvn(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst) {
    const std::size_t n = src.size();
    // Matches write fewer bytes than they cover and literal runs little more, so
    // this is ample; every write below still checks it.
    std::vector<std::uint8_t> buffer(n + n / 8 + 64);
    LzvnWriter out(buffer.data(), buffer.size());
    LzvnMatcher matcher(src);
    std::size_t anchor = 0;
    std::size_t previous = 0;
    std::size_t p = 0;
    Match current = matcher.find(0, 0);
    while (p + kMinMatch <= n) {
        matcher.insert(p);
        if (current.length < kMinMatch) {
            ++p;
            current = matcher.find(p, previous);
            continue;
        }
        // One step of lazy evaluation: a longer match at the next byte wins.
        const Match next = matcher.find(p + 1, previous);
        if (next.length > current.length) {
            ++p;
            current = next;
            continue;
        }
        const std::size_t pending = p - anchor;
        const std::size_t carried = std::min<std::size_t>(pending, 3);
        if (!out.hasRoom(literalsBound(pending - carried) + matchBound(current.length))) return 0;
        out.literals(src.data() + anchor, pending - carried);
        out.match(src.data() + p - carried, carried, current.distance, current.length);
        previous = current.distance;
        const std::size_t end = p + current.length;
        for (++p; p < end; ++p) matcher.insert(p);
        anchor = end;
        current = matcher.find(p, previous);
    }
    if (!out.hasRoom(literalsBound(n - anchor) + 8)) return 0;
    out.literals(src.data() + anchor, n - anchor);
    out.end();
    const std::size_t size = out.size();
    if (size > dst.size()) return 0;
    std::memcpy(dst.data(), buffer.data(), size);
    return size;
}

} // namespace corvane::lzfse
