#include "core/history/lzfse/LzfseEncoder.hpp"

#include "core/history/lzfse/Fse.hpp"
#include "core/history/lzfse/LzfseFormat.hpp"
#include "core/history/lzfse/Lzvn.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace corvane::lzfse {

namespace {

// Inputs shorter than this are stored in one raw block: nothing smaller exists.
constexpr std::size_t kRawLimit = 8;
// Inputs shorter than this get one LZVN block: the tables of a bvx2 block cost
// more than they save on so little data.
constexpr std::size_t kLzvnLimit = 4096;

// Literals are padded to groups of four, so a block keeps room for the padding.
constexpr std::size_t kLiteralBudget = kMaxLiteralsPerBlock - 4;

constexpr std::size_t kMinMatch = 4;
// A match this long is taken without looking one byte further.
constexpr std::size_t kGoodMatch = 64;

// Hash buckets hold the last kWays positions whose first four bytes share a hash.
constexpr int kMaxHashBits = 15;
constexpr int kWays = 4;

// Bytes written so far into the caller's buffer; every write is bounds-checked.
class StreamWriter {
public:
    explicit StreamWriter(std::span<std::uint8_t> dst) : dst_(dst) {}

    bool put(const std::uint8_t* p, std::size_t n) {
        if (failed_ || n > dst_.size() - size_) {
            failed_ = true;
            return false;
        }
        if (n != 0) std::memcpy(dst_.data() + size_, p, n);
        size_ += n;
        return true;
    }

    bool put32(std::uint32_t v) {
        std::uint8_t b[4];
        store32(b, v);
        return put(b, 4);
    }

    bool putRawBlock(const std::uint8_t* p, std::uint32_t n) {
        return put32(kRawBlockMagic) && put32(n) && put(p, n);
    }

    std::uint8_t* at(std::size_t offset) { return dst_.data() + offset; }
    std::size_t size() const { return size_; }
    bool failed() const { return failed_; }

private:
    std::span<std::uint8_t> dst_;
    std::size_t size_ = 0;
    bool failed_ = false;
};

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
};

// One sequence of a block: `l` literals, then `m` bytes copied from `d` back.
struct Sequence {
    std::uint32_t l;
    std::uint32_t m;
    std::uint32_t d;
};

// The symbols and extra bits of one sequence as the block codes them.
struct SequenceCode {
    std::uint8_t lSymbol, mSymbol, dSymbol;
    std::uint32_t lExtra, mExtra, dExtra;
};

inline int lSymbol(std::uint32_t l) {
    if (l < 16) return static_cast<int>(l);
    if (l < 20) return 16;
    if (l < 28) return 17;
    if (l < 60) return 18;
    return 19;
}

inline int mSymbol(std::uint32_t m) {
    if (m < 16) return static_cast<int>(m);
    if (m < 24) return 16;
    if (m < 56) return 17;
    if (m < 312) return 18;
    return 19;
}

inline int dSymbol(std::uint32_t d) {
    if (d < 4) return static_cast<int>(d);
    const int group = std::bit_width(d + 4) - 3;
    return 4 * group + static_cast<int>((d - static_cast<std::uint32_t>(kDBase[4 * group])) >> group);
}

// The encoder's tables and buffers, kept by each thread from one stream to
// the next: a recorder compresses a chunk every half megabyte of a flood, and
// fresh memory of that size costs a page fault per page.
struct Workspace {
    std::vector<std::uint32_t> table;
    std::vector<std::uint8_t> blockBuffer;
    std::vector<std::uint8_t> literals;
    std::vector<Sequence> sequences;
    std::vector<SequenceCode> codes;
};

class Encoder {
public:
    // Tables are cleared as far as the input needs them, so small inputs do
    // not pay for clearing memory they never use.
    Encoder(std::span<const std::uint8_t> src, StreamWriter& out, Workspace& space)
        : src_(src), out_(out),
          hashBits_(std::clamp(static_cast<int>(std::bit_width(src.size())) - 1, 10, kMaxHashBits)),
          table_(space.table), blockBuffer_(space.blockBuffer), literals_(space.literals),
          sequences_(space.sequences), codes_(space.codes) {
        table_.assign((std::size_t{1} << hashBits_) * kWays, 0);
        literals_.clear();
        sequences_.clear();
        const std::size_t maxLiterals = std::min<std::size_t>(src.size() + 4, kMaxLiteralsPerBlock);
        const std::size_t maxSequences = std::min<std::size_t>(src.size() / kMinMatch + 2, kMaxMatchesPerBlock);
        literals_.reserve(maxLiterals);
        sequences_.reserve(maxSequences);
    }

    void run() {
        const std::uint8_t* const s = src_.data();
        const std::size_t n = src_.size();
        // Matches are searched while 8 bytes remain, so word loads stay inside the input.
        const std::size_t searchEnd = n - 8;
        std::size_t p = 0;
        std::size_t anchor = 0;
        while (p < searchEnd) {
            Match cur = find(p);
            insert(p);
            if (cur.length < kMinMatch) {
                ++p;
                continue;
            }
            // Lazy evaluation: a longer match one byte further wins.
            while (cur.length < kGoodMatch && p + 1 < searchEnd) {
                const Match next = find(p + 1);
                if (next.length <= cur.length) break;
                ++p;
                insert(p);
                cur = next;
            }
            const std::size_t inserted = p + 1;
            // Grow the match backwards over literals that repeat too.
            while (p > anchor && cur.distance < p && s[p - 1] == s[p - 1 - cur.distance]) {
                --p;
                ++cur.length;
            }
            addSequence(anchor, p, cur.length, cur.distance);
            previous_ = cur.distance;
            const std::size_t end = p + cur.length;
            const std::size_t insertEnd = std::min(end, searchEnd);
            for (std::size_t q = inserted; q < insertEnd; ++q) insert(q);
            p = end;
            anchor = end;
        }
        if (anchor < n) addSequence(anchor, n, 0, 0);
        flushBlock();
    }

private:
    std::uint32_t hash(const std::uint8_t* p) const { return (load32(p) * 2654435761u) >> (32 - hashBits_); }

    void insert(std::size_t p) {
        std::uint32_t* bucket = &table_[static_cast<std::size_t>(hash(src_.data() + p)) * kWays];
        for (int w = kWays - 1; w > 0; --w) bucket[w] = bucket[w - 1];
        bucket[0] = static_cast<std::uint32_t>(p);
    }

    Match find(std::size_t p) const {
        const std::uint8_t* const s = src_.data();
        const std::uint8_t* const cur = s + p;
        const std::size_t limit = src_.size() - p;
        const std::uint32_t head = load32(cur);
        Match best;
        // The previous distance is the cheapest to code (as 0).
        if (previous_ != 0 && previous_ <= p && load32(cur - previous_) == head) {
            best = {4 + matchLength(cur + 4, cur - previous_ + 4, limit - 4), previous_};
            if (best.length >= kGoodMatch) return best;
        }
        const std::uint32_t* bucket = &table_[static_cast<std::size_t>(hash(cur)) * kWays];
        const auto p32 = static_cast<std::uint32_t>(p);
        for (int w = 0; w < kWays; ++w) {
            // Positions are kept modulo 2^32; stale entries only fail the byte check.
            const std::uint32_t d = p32 - bucket[w];
            if (d == 0 || d > kMaxD || d > p) continue;
            const std::uint8_t* ref = cur - d;
            if (load32(ref) != head) continue;
            const std::size_t length = 4 + matchLength(cur + 4, ref + 4, limit - 4);
            if (length > best.length) best = {length, d};
        }
        return best;
    }

    void addSequence(std::size_t from, std::size_t to, std::size_t m, std::size_t d) {
        const std::uint8_t* lits = src_.data() + from;
        std::size_t l = to - from;
        while (l > kMaxL) {
            push(lits, kMaxL, 0, 0);
            lits += kMaxL;
            l -= kMaxL;
        }
        std::size_t first = std::min<std::size_t>(m, kMaxM);
        push(lits, l, first, d);
        m -= first;
        while (m > 0) {
            const std::size_t k = std::min<std::size_t>(m, kMaxM);
            push(nullptr, 0, k, d);
            m -= k;
        }
    }

    void push(const std::uint8_t* lits, std::size_t l, std::size_t m, std::size_t d) {
        if (sequences_.size() == kMaxMatchesPerBlock || literals_.size() + l > kLiteralBudget) flushBlock();
        literals_.insert(literals_.end(), lits, lits + l);
        sequences_.push_back({static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(m),
                              static_cast<std::uint32_t>(d)});
        blockRaw_ += l + m;
    }

    void flushBlock() {
        if (sequences_.empty()) return;
        // Header and tables, then at most 10 bits per literal and 54 bits per
        // sequence, each stream with slack for the writer's 8-byte stores.
        const std::size_t bound = kV2FixedHeaderSize + 2 * kFrequencyCount + 16 + (literals_.size() + 4) * 10 / 8 +
                                  32 + sequences_.size() * 7 + 32;
        if (blockBuffer_.size() < bound) blockBuffer_.resize(bound);
        if (codes_.size() < sequences_.size()) codes_.resize(sequences_.size());
        const std::size_t size = encodeBlock(blockBuffer_.data());
        const std::uint8_t* raw = src_.data() + blockStart_;
        if (size < blockRaw_ + 8) {
            out_.put(blockBuffer_.data(), size);
            lastRawHeader_ = kNone;
        } else if (lastRawHeader_ != kNone && load32(out_.at(lastRawHeader_ + 4)) + blockRaw_ <= 0xFFFFFFFFu) {
            // Incompressible data joins the raw block just before it.
            if (out_.put(raw, blockRaw_))
                store32(out_.at(lastRawHeader_ + 4),
                        static_cast<std::uint32_t>(load32(out_.at(lastRawHeader_ + 4)) + blockRaw_));
        } else {
            lastRawHeader_ = out_.size();
            if (!out_.putRawBlock(raw, static_cast<std::uint32_t>(blockRaw_))) lastRawHeader_ = kNone;
        }
        blockStart_ += blockRaw_;
        blockRaw_ = 0;
        literals_.clear();
        sequences_.clear();
    }

    // Writes the current block as bvx2 into `dst` and returns its size.
    std::size_t encodeBlock(std::uint8_t* dst) {
        // The decoder reads literals in groups of four, and at least one group.
        const std::size_t literalCount = std::max<std::size_t>(4, (literals_.size() + 3) & ~std::size_t{3});
        const std::uint8_t pad = literals_.empty() ? 0 : literals_.back();
        literals_.resize(literalCount, pad);

        std::array<std::uint32_t, kLiteralSymbols> litCounts{};
        std::array<std::uint32_t, kLSymbols> lCounts{};
        std::array<std::uint32_t, kMSymbols> mCounts{};
        std::array<std::uint32_t, kDSymbols> dCounts{};
        for (std::uint8_t b : literals_) ++litCounts[b];

        const std::size_t count = sequences_.size();
        std::uint32_t previous = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Sequence& q = sequences_[i];
            // 0 repeats the previous distance; a sequence without a match still sets one.
            std::uint32_t d;
            if (q.m == 0) {
                d = previous != 0 ? 0 : 1;
                if (previous == 0) previous = 1;
            } else {
                d = q.d == previous ? 0 : q.d;
                previous = q.d;
            }
            SequenceCode& c = codes_[i];
            c.lSymbol = static_cast<std::uint8_t>(lSymbol(q.l));
            c.mSymbol = static_cast<std::uint8_t>(mSymbol(q.m));
            c.dSymbol = static_cast<std::uint8_t>(dSymbol(d));
            c.lExtra = q.l - static_cast<std::uint32_t>(kLBase[c.lSymbol]);
            c.mExtra = q.m - static_cast<std::uint32_t>(kMBase[c.mSymbol]);
            c.dExtra = d - static_cast<std::uint32_t>(kDBase[c.dSymbol]);
            ++lCounts[c.lSymbol];
            ++mCounts[c.mSymbol];
            ++dCounts[c.dSymbol];
        }

        std::array<std::uint16_t, kFrequencyCount> freq{};
        std::uint16_t* const lFreq = freq.data();
        std::uint16_t* const mFreq = lFreq + kLSymbols;
        std::uint16_t* const dFreq = mFreq + kMSymbols;
        std::uint16_t* const litFreq = dFreq + kDSymbols;
        normalizeCounts(lCounts.data(), kLSymbols, kLStates, lFreq);
        normalizeCounts(mCounts.data(), kMSymbols, kMStates, mFreq);
        normalizeCounts(dCounts.data(), kDSymbols, kDStates, dFreq);
        normalizeCounts(litCounts.data(), kLiteralSymbols, kLiteralStates, litFreq);
        std::array<FseEncoderSymbol, kLSymbols> lEnc;
        std::array<FseEncoderSymbol, kMSymbols> mEnc;
        std::array<FseEncoderSymbol, kDSymbols> dEnc;
        std::array<FseEncoderSymbol, kLiteralSymbols> litEnc;
        buildEncoder(kLStates, kLSymbols, lFreq, lEnc.data());
        buildEncoder(kMStates, kMSymbols, mFreq, mEnc.data());
        buildEncoder(kDStates, kDSymbols, dFreq, dEnc.data());
        buildEncoder(kLiteralStates, kLiteralSymbols, litFreq, litEnc.data());

        const std::size_t headerSize = kV2FixedHeaderSize + writeFrequencyTable(freq.data(), dst + kV2FixedHeaderSize);

        // Both streams are written back to front so that the decoder reads them front to back.
        std::uint8_t* const literalStart = dst + headerSize;
        ForwardBitWriter lw(literalStart);
        std::int32_t st[4] = {0, 0, 0, 0};
        const std::uint8_t* lit = literals_.data();
        for (std::size_t i = literalCount; i > 0; i -= 4) {
            fseEncode(st[3], litEnc[lit[i - 1]], kLiteralStates, lw);
            fseEncode(st[2], litEnc[lit[i - 2]], kLiteralStates, lw);
            fseEncode(st[1], litEnc[lit[i - 3]], kLiteralStates, lw);
            fseEncode(st[0], litEnc[lit[i - 4]], kLiteralStates, lw);
            lw.flush();
        }
        const int literalBits = lw.finish();
        const std::size_t literalSize = static_cast<std::size_t>(lw.position() - literalStart);

        // The reader of this stream loads whole words ahead of the bits it uses and
        // may not load before the stream, so the stream starts with 8 spare bytes.
        std::uint8_t* const lmdStart = lw.position();
        std::memset(lmdStart, 0, 8);
        ForwardBitWriter mw(lmdStart + 8);
        std::int32_t ls = 0, ms = 0, ds = 0;
        for (std::size_t i = count; i > 0; --i) {
            const SequenceCode& c = codes_[i - 1];
            fseEncodeValue(ds, dEnc[c.dSymbol], kDStates, c.dExtra, kDExtraBits[c.dSymbol], mw);
            fseEncodeValue(ms, mEnc[c.mSymbol], kMStates, c.mExtra, kMExtraBits[c.mSymbol], mw);
            fseEncodeValue(ls, lEnc[c.lSymbol], kLStates, c.lExtra, kLExtraBits[c.lSymbol], mw);
            mw.flush();
        }
        const int lmdBits = mw.finish();
        const std::size_t lmdSize = static_cast<std::size_t>(mw.position() - lmdStart);

        store32(dst, kV2BlockMagic);
        store32(dst + 4, static_cast<std::uint32_t>(blockRaw_));
        const std::uint64_t f0 = std::uint64_t{literalCount} | (std::uint64_t{literalSize} << 20) |
                                 (std::uint64_t{count} << 40) | (std::uint64_t(literalBits + 7) << 60);
        const std::uint64_t f1 = std::uint64_t(st[0]) | (std::uint64_t(st[1]) << 10) |
                                 (std::uint64_t(st[2]) << 20) | (std::uint64_t(st[3]) << 30) |
                                 (std::uint64_t{lmdSize} << 40) | (std::uint64_t(lmdBits + 7) << 60);
        const std::uint64_t f2 = std::uint64_t{headerSize} | (std::uint64_t(ls) << 32) |
                                 (std::uint64_t(ms) << 42) | (std::uint64_t(ds) << 52);
        store64(dst + 8, f0);
        store64(dst + 16, f1);
        store64(dst + 24, f2);
        return headerSize + literalSize + lmdSize;
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::span<const std::uint8_t> src_;
    StreamWriter& out_;
    int hashBits_;
    std::vector<std::uint32_t>& table_;
    std::vector<std::uint8_t>& blockBuffer_;
    std::vector<std::uint8_t>& literals_;
    std::vector<Sequence>& sequences_;
    std::vector<SequenceCode>& codes_;
    std::size_t previous_ = 0;
    std::size_t blockStart_ = 0;
    std::size_t blockRaw_ = 0;
    std::size_t lastRawHeader_ = kNone;
};

Workspace& workspace() {
    thread_local Workspace space;
    return space;
}

} // namespace

void releaseWorkspace() { workspace() = {}; }

std::size_t encodeBuffer(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src) {
    StreamWriter out(dst);
    const std::size_t n = src.size();
    if (n == 0) {
        // Nothing but the end of the stream.
    } else if (n < kRawLimit) {
        out.putRawBlock(src.data(), static_cast<std::uint32_t>(n));
    } else if (n < kLzvnLimit) {
        std::vector<std::uint8_t> payload(n + 8);
        const std::size_t size = encodeLzvn(src, payload);
        if (size != 0 && size + 12 < n + 8) {
            out.put32(kLzvnBlockMagic);
            out.put32(static_cast<std::uint32_t>(n));
            out.put32(static_cast<std::uint32_t>(size));
            out.put(payload.data(), size);
        } else {
            out.putRawBlock(src.data(), static_cast<std::uint32_t>(n));
        }
    } else {
        Encoder(src, out, workspace()).run();
    }
    out.put32(kEndOfStreamMagic);
    return out.failed() ? 0 : out.size();
}

} // namespace corvane::lzfse
