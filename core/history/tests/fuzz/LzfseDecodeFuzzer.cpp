// libFuzzer target for the LZFSE decoder. An input is three bytes of raw length
// (little-endian, plus one, at most 64 KiB so that runs stay quick) followed by
// the stream. Whatever decodes must also
// survive a round trip through the encoder.

#include "core/history/lzfse/LzfseDecoder.hpp"
#include "core/history/lzfse/LzfseEncoder.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t rawLength = ((data[0] | (data[1] << 8) | (data[2] << 16)) & 0xFFFF) + 1;
    const std::vector<std::uint8_t> stream(data + 3, data + size);
    std::vector<std::uint8_t> out(rawLength);
    const std::size_t n = corvane::lzfse::decodeBuffer(out, stream);
    if (n > rawLength) std::abort();
    out.resize(n);

    std::vector<std::uint8_t> again(n + n / 64 + 4096);
    again.resize(corvane::lzfse::encodeBuffer(again, out));
    if (again.empty()) std::abort();
    std::vector<std::uint8_t> back(n + 1);
    if (corvane::lzfse::decodeBuffer(back, again) != n) std::abort();
    back.resize(n);
    if (back != out) std::abort();
    return 0;
}
