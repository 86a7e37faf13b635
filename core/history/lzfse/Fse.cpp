#include "core/history/lzfse/Fse.hpp"

#include <bit>

namespace corvane::lzfse {

namespace {

// Sums the frequencies and says whether they make a usable table of `states`.
FseTable checkFrequencies(int states, int symbols, const std::uint16_t* freq) {
    int sum = 0;
    for (int s = 0; s < symbols; ++s) sum += freq[s];
    if (sum == 0) return FseTable::empty;
    return sum == states ? FseTable::ready : FseTable::invalid;
}

// Bits read by the first states of a symbol's run; the rest read one bit less.
int highBits(int states, int freq) {
    return std::countl_zero(static_cast<std::uint32_t>(freq)) -
           std::countl_zero(static_cast<std::uint32_t>(states));
}

// Walks the decoder states of a table in order: each symbol owns a run of states
// as long as its frequency, whose first states read `highBits` bits and the rest
// one bit less. Calls put(symbol, bits, delta) once per state.
template <typename Put>
FseTable forEachState(int states, int symbols, const std::uint16_t* freq, Put put) {
    const FseTable check = checkFrequencies(states, symbols, freq);
    if (check != FseTable::ready) return check;
    for (int s = 0; s < symbols; ++s) {
        const int f = freq[s];
        if (f == 0) continue;
        const int k = highBits(states, f);
        const int firstLow = ((2 * states) >> k) - f;
        for (int j = 0; j < f; ++j) {
            if (j < firstLow) put(s, k, ((f + j) << k) - states);
            else put(s, k - 1, (j - firstLow) << (k - 1));
        }
    }
    return FseTable::ready;
}

} // namespace

FseTable buildLiteralDecoder(int states, const std::uint16_t* freq, FseLiteralEntry* table) {
    return forEachState(states, kLiteralSymbols, freq, [&](int s, int bits, int delta) {
        *table++ = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(s), static_cast<std::int16_t>(delta)};
    });
}

FseTable buildValueDecoder(int states, int symbols, const std::uint16_t* freq, const std::uint8_t* extraBits,
                           const std::int32_t* base, FseValueEntry* table) {
    return forEachState(states, symbols, freq, [&](int s, int bits, int delta) {
        *table++ = {static_cast<std::uint8_t>(bits + extraBits[s]), extraBits[s], static_cast<std::int16_t>(delta),
                    base[s]};
    });
}

bool readFrequencyTable(const std::uint8_t* bytes, std::size_t size, std::uint16_t* freq) {
    std::uint64_t accum = 0;
    int count = 0;
    std::size_t next = 0;
    for (int i = 0; i < kFrequencyCount; ++i) {
        while (count <= 48 && next < size) {
            accum |= std::uint64_t{bytes[next++]} << count;
            count += 8;
        }
        // The code is read from the low bits: 2-bit codes for 0 and 1, 3-bit codes
        // for 2 and 3, 5 bits for 4..7, 8 bits for 8..23 and 14 bits for 24..1047.
        int n;
        int value;
        const auto low = static_cast<unsigned>(accum);
        if ((low & 3) == 0) {
            n = 2;
            value = 0;
        } else if ((low & 3) == 2) {
            n = 2;
            value = 1;
        } else if ((low & 7) == 1) {
            n = 3;
            value = 2;
        } else if ((low & 7) == 5) {
            n = 3;
            value = 3;
        } else if ((low & 7) == 3) {
            n = 5;
            value = 4 + static_cast<int>((low >> 3) & 3);
        } else if ((low & 15) == 7) {
            n = 8;
            value = 8 + static_cast<int>((low >> 4) & 15);
        } else {
            n = 14;
            value = 24 + static_cast<int>((low >> 4) & 1023);
        }
        if (n > count) return false;
        accum >>= n;
        count -= n;
        freq[i] = static_cast<std::uint16_t>(value);
    }
    // The table fills its bytes: only the padding of the last byte may be left.
    return next == size && count < 8;
}

std::size_t writeFrequencyTable(const std::uint16_t* freq, std::uint8_t* out) {
    std::uint8_t* const begin = out;
    std::uint64_t accum = 0;
    int count = 0;
    for (int i = 0; i < kFrequencyCount; ++i) {
        const unsigned v = freq[i];
        unsigned code;
        int n;
        if (v == 0) {
            code = 0;
            n = 2;
        } else if (v == 1) {
            code = 2;
            n = 2;
        } else if (v == 2) {
            code = 1;
            n = 3;
        } else if (v == 3) {
            code = 5;
            n = 3;
        } else if (v < 8) {
            code = 3 | ((v - 4) << 3);
            n = 5;
        } else if (v < 24) {
            code = 7 | ((v - 8) << 4);
            n = 8;
        } else {
            code = 15 | ((v - 24) << 4);
            n = 14;
        }
        accum |= std::uint64_t{code} << count;
        count += n;
        while (count >= 8) {
            *out++ = static_cast<std::uint8_t>(accum);
            accum >>= 8;
            count -= 8;
        }
    }
    if (count > 0) *out++ = static_cast<std::uint8_t>(accum);
    return static_cast<std::size_t>(out - begin);
}

void normalizeCounts(const std::uint32_t* counts, int symbols, int states, std::uint16_t* freq) {
    std::uint64_t total = 0;
    for (int s = 0; s < symbols; ++s) total += counts[s];
    if (total == 0) {
        for (int s = 0; s < symbols; ++s) freq[s] = 0;
        return;
    }
    // Round each share to the nearest state count, at least one for a symbol that occurs.
    int sum = 0;
    for (int s = 0; s < symbols; ++s) {
        if (counts[s] == 0) {
            freq[s] = 0;
            continue;
        }
        std::uint64_t f = (std::uint64_t{counts[s]} * static_cast<std::uint64_t>(states) * 2 + total) / (2 * total);
        if (f == 0) f = 1;
        freq[s] = static_cast<std::uint16_t>(f);
        sum += static_cast<int>(f);
    }
    // Settle the difference one state at a time where it costs the fewest bits:
    // a symbol with count c and frequency f pays about c / f bits per state.
    while (sum < states) {
        int best = -1;
        double bestGain = -1;
        for (int s = 0; s < symbols; ++s) {
            if (counts[s] == 0) continue;
            const double gain = counts[s] / (freq[s] + 0.5);
            if (gain > bestGain) {
                bestGain = gain;
                best = s;
            }
        }
        ++freq[best];
        ++sum;
    }
    while (sum > states) {
        int best = -1;
        double bestLoss = 0;
        for (int s = 0; s < symbols; ++s) {
            if (freq[s] <= 1) continue;
            const double loss = counts[s] / (freq[s] - 0.5);
            if (best < 0 || loss < bestLoss) {
                bestLoss = loss;
                best = s;
            }
        }
        if (best < 0) break; // cannot happen while symbols <= states
        --freq[best];
        --sum;
    }
}

void buildEncoder(int states, int symbols, const std::uint16_t* freq, FseEncoderSymbol* table) {
    int start = 0;
    for (int s = 0; s < symbols; ++s) {
        const int f = freq[s];
        FseEncoderSymbol e{};
        if (f != 0) {
            const int k = highBits(states, f);
            e.threshold = (f << k) - states;
            e.bits = static_cast<std::int16_t>(k);
            e.firstLow = static_cast<std::int16_t>(((2 * states) >> k) - f);
            e.freq = f;
            e.start = start;
            start += f;
        }
        table[s] = e;
    }
}

} // namespace corvane::lzfse
