// Encodes, decodes and measures LZFSE streams with the project's own codec.
//
//   lzfse_tool encode IN OUT             write IN as an LZFSE stream
//   lzfse_tool decode IN OUT RAWLENGTH   decode the stream IN into RAWLENGTH bytes
//   lzfse_tool bench FILE...             per file: raw size, compressed size, and
//                                        encode and decode speed (best of several runs)

#include "core/history/lzfse/LzfseDecoder.hpp"
#include "core/history/lzfse/LzfseEncoder.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives nullopt when the file cannot be opened. An empty file is an empty vector instead, so a
// caller that needs content has to test for that itself, as benchCommand does.
std::optional<Bytes> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

bool writeFile(const char* path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // The flush comes before the stream state is tested, so a failed open, a failed write and a
    // failure to push out the last buffered bytes all come back as false.
    return static_cast<bool>(out.flush());
}

// Room for any stream the encoder writes: raw blocks cost 12 bytes each at most.
std::size_t encodeCapacity(std::size_t n) { return n + n / 64 + 4096; }

Bytes encode(const Bytes& raw) {
    // The buffer starts at the upper bound and is cut to the count encodeBuffer returns: 64,000
    // raw bytes get 64,000 + 1,000 + 4,096 = 69,096 bytes of room. A count of 0 leaves an empty
    // vector, which encodeCommand takes as failure.
    Bytes out(encodeCapacity(raw.size()));
    out.resize(corvane::lzfse::encodeBuffer(out, raw));
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: lzfse_tool encode IN OUT\n"
                         "       lzfse_tool decode IN OUT RAWLENGTH\n"
                         "       lzfse_tool bench FILE...\n");
    // decodeCommand returns the same status for a bad RAWLENGTH, which keeps wrong arguments apart
    // from status 1, used for work that failed.
    return 64;
}

int encodeCommand(const char* in, const char* out) {
    const auto raw = readFile(in);
    if (!raw) {
        std::fprintf(stderr, "lzfse_tool: cannot read %s\n", in);
        return 1;
    }
    const Bytes stream = encode(*raw);
    if (stream.empty()) {
        std::fprintf(stderr, "lzfse_tool: encoding %s failed\n", in);
        return 1;
    }
    if (!writeFile(out, stream)) {
        std::fprintf(stderr, "lzfse_tool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int decodeCommand(const char* in, const char* out, const char* lengthText) {
    std::size_t rawLength = 0;
    const char* end = lengthText + std::strlen(lengthText);
    const auto parsed = std::from_chars(lengthText, end, rawLength);
    // from_chars stops at the first character that is not a digit, so "12k" parses as 12 but
    // leaves ptr short of end and is refused. Zero is refused as well, because a decoded count of
    // 0 means failure below.
    if (parsed.ec != std::errc() || parsed.ptr != end || rawLength == 0) {
        std::fprintf(stderr, "lzfse_tool: RAWLENGTH must be a positive number, not %s\n", lengthText);
        return 64;
    }
    const auto stream = readFile(in);
    if (!stream) {
        std::fprintf(stderr, "lzfse_tool: cannot read %s\n", in);
        return 1;
    }
    Bytes raw;
    try {
        raw.resize(rawLength);
    } catch (const std::exception&) { // bad_alloc or length_error: a length no memory holds
        std::fprintf(stderr, "lzfse_tool: cannot make room for %zu bytes\n", rawLength);
        return 1;
    }
    const std::size_t n = corvane::lzfse::decodeBuffer(raw, *stream);
    if (n == 0) {
        std::fprintf(stderr, "lzfse_tool: %s is not a valid LZFSE stream\n", in);
        return 1;
    }
    // A stream shorter than RAWLENGTH only gets a warning: the bytes it holds are still written
    // and the command succeeds. The resize that follows drops the zero-filled rest of the buffer.
    if (n < rawLength) std::fprintf(stderr, "lzfse_tool: the stream holds only %zu bytes\n", n);
    raw.resize(n);
    if (!writeFile(out, raw)) {
        std::fprintf(stderr, "lzfse_tool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// Best time of `runs` runs of `f`, in seconds.
template <typename F> double bestOf(int runs, F&& f) {
    // Larger than any real measurement, so the first run replaces it; it would be returned
    // unchanged if `runs` were 0.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

int benchCommand(int count, char** files) {
    std::printf("%-28s %10s %10s %7s %12s %12s\n", "file", "raw", "lzfse", "ratio", "enc MB/s", "dec MB/s");
    // A file that fails sets this and the loop goes on, so the remaining files are still measured
    // and the exit status tells of the failure.
    int status = 0;
    for (int i = 0; i < count; ++i) {
        const char* path = files[i];
        const auto raw = readFile(path);
        if (!raw || raw->empty()) {
            std::fprintf(stderr, "lzfse_tool: cannot read %s (or it is empty)\n", path);
            status = 1;
            continue;
        }
        // Enough runs for about half a second of work per measurement.
        const int runs = static_cast<int>(std::clamp<std::size_t>(200'000'000 / (raw->size() * 20 + 1), 5, 2000));
        Bytes stream;
        // Each run allocates its output anew within the timed call, whereas the decode runs below
        // share one buffer. A 1 MB file gets 9 runs, a 1,000-byte file is held to 2000, and a 10
        // MB file is raised to 5.
        const double encodeTime = bestOf(runs, [&] { stream = encode(*raw); });
        Bytes decoded(raw->size());
        std::size_t n = 0;
        const double decodeTime = bestOf(runs, [&] { n = corvane::lzfse::decodeBuffer(decoded, stream); });
        // Checked outside the timed runs. A mismatch fails the command, but the file's row is
        // still printed.
        if (n != raw->size() || decoded != *raw) {
            std::fprintf(stderr, "lzfse_tool: %s does not decode back to its input\n", path);
            status = 1;
        }
        const char* name = std::strrchr(path, '/');
        // Both speeds are counted in raw bytes, with 1 MB as 10^6 bytes, so the decode figure is
        // output produced and not stream consumed.
        const double mb = static_cast<double>(raw->size()) / 1e6;
        std::printf("%-28s %10zu %10zu %7.3f %12.1f %12.1f\n", name ? name + 1 : path, raw->size(), stream.size(),
                    static_cast<double>(stream.size()) / static_cast<double>(raw->size()), mb / encodeTime,
                    mb / decodeTime);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "encode" && argc == 4) return encodeCommand(argv[2], argv[3]);
    if (command == "decode" && argc == 5) return decodeCommand(argv[2], argv[3], argv[4]);
    // Passes on only the file names, without the program name and the command.
    if (command == "bench" && argc >= 3) return benchCommand(argc - 2, argv + 2);
    return usage();
}
