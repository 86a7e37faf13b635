// Randomly damaged streams: the decoder may refuse them or decode them to
// something, but it never writes more than asked for and never touches memory
// outside its buffers (the sanitizers of the test build catch that). The
// generator is seeded, so a failure repeats.

#include "core/history/tests/LzfseTestSupport.hpp"

#include <gtest/gtest.h>

#include <random>

namespace corvane {
namespace {

using lzfse_test::Bytes;

struct Seed {
    std::string name;
    Bytes stream;
    std::size_t rawLength;
};

std::vector<Seed> seeds() {
    std::vector<Seed> out;
    for (const std::string& name : lzfse_test::vectorNames()) {
        if (name == "listing-large") continue; // large; its blocks are like ansi-log-full's
        out.push_back({name, lzfse_test::readVector(name + ".lzfse"), lzfse_test::readVector(name + ".raw").size()});
    }
    // Our own encodings, which use other opcodes and block limits.
    const Bytes inputs[] = {lzfse_test::textBytes(3000, 11), lzfse_test::ansiBytes(20000, 12),
                            lzfse_test::textBytes(90000, 13)};
    for (const Bytes& raw : inputs) out.push_back({"ours-" + std::to_string(raw.size()), lzfse_test::encodeStream(raw), raw.size()});
    return out;
}

Bytes mutate(const Bytes& in, std::mt19937& rng) {
    Bytes s = in;
    auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : static_cast<std::size_t>(rng() % n); };
    // Damage near the start hits block headers and tables most of the time.
    auto position = [&] { return rng() % 2 ? pick(std::min<std::size_t>(s.size(), 64)) : pick(s.size()); };
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        switch (rng() % 7) {
        case 0: s[position()] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
        case 1: s[position()] = static_cast<std::uint8_t>(rng()); break;
        case 2: s[position()] = rng() % 2 ? 0x00 : 0xFF; break;
        case 3: s.resize(pick(s.size())); break;
        case 4: s.insert(s.begin() + static_cast<long>(position()), static_cast<std::uint8_t>(rng())); break;
        case 5: s.erase(s.begin() + static_cast<long>(position())); break;
        case 6: {
            // A whole 32-bit field replaced, as a damaged size or count would be.
            const std::size_t at = position() & ~std::size_t{3};
            const std::uint32_t v = rng() % 2 ? rng() : rng() % 70000;
            for (int i = 0; i < 4 && at + static_cast<std::size_t>(i) < s.size(); ++i)
                s[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
            break;
        }
        }
    }
    return s;
}

TEST(LzfseMutation, DamagedStreamsNeverOverrunTheirBuffers) {
    std::mt19937 rng(20240607);
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        for (int i = 0; i < 1500; ++i) {
            const Bytes damaged = mutate(seed.stream, rng);
            // The right length, and lengths a damaged database row might hold.
            const std::size_t lengths[] = {seed.rawLength, 1 + rng() % (seed.rawLength + 1),
                                           seed.rawLength + 1 + rng() % 5000};
            for (std::size_t rawLength : lengths) {
                Bytes out(rawLength);
                const std::size_t n = lzfse::decodeBuffer(out, damaged);
                ASSERT_LE(n, rawLength) << "mutation " << i;
            }
        }
    }
}

} // namespace
} // namespace corvane
