// Throughput of the secret redactor alone, on recorded output and on
// generated text full of private keys, tokens and the bytes the redactor
// looks at twice (hyphens, backslashes), fed in 4 KiB reads as the
// recorder's output arrives. Figures are MB (10^6 bytes) per second of
// processor time of one thread.
//
//   redactor_bench [seconds per input, default 1]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ThreadTime.hpp"
#include "core/history/SecretRedactor.hpp"

namespace {

using corvane::SecretRedactor;
using corvane::bench::cpuSeconds;
using corvane::bench::fileText;

// A key's line of 64 characters (synthetic).
std::string keyLine(int k) {
    static const std::string characters =
        "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
    std::string line;
    for (int c = 0; c < 64; ++c)
        line += characters[static_cast<std::size_t>(c * 7 + k * 13) % characters.size()];
    return line;
}

// `count` copies of a key block of 26 lines, each line framed.
std::string keyBlocks(const std::string& lead, const std::string& prefix, const std::string& lineEnd,
                      const std::string& tail, int count) {
    std::string out;
    for (int copy = 0; copy < count; ++copy) {
        out += lead + "-----BEGIN PRIVATE KEY-----" + lineEnd;
        for (int k = 0; k < 26; ++k)
            out += prefix + keyLine(k) + lineEnd;
        out += prefix + "-----END PRIVATE KEY-----" + tail;
    }
    return out;
}

// A block cut short, then ordinary one-word lines until the block's limit.
std::string blocksCutShort(int count) {
    std::string out;
    for (int copy = 0; copy < count; ++copy) {
        out += "-----BEGIN PRIVATE KEY-----\r\n" + keyLine(copy) + "\r\n";
        for (int k = 0; k < 1000; ++k)
            out += "file-" + std::to_string(k) + ".txt\r\n";
    }
    return out;
}

// One long line of what makes the redactor look closer: hyphens in fours,
// backslashes, begin lines without their marker, token prefixes too short.
std::string lookAlikes() {
    std::string out;
    while (out.size() < 1000000)
        out += "----x\\\\n--- -----BEGIN SOMETHING ELSE ghp_short sk-ab AKIA12 \\\"";
    return out;
}

double throughput(const std::string& input, double seconds) {
    std::vector<std::uint8_t> piece;
    std::size_t total = 0;
    const double start = cpuSeconds();
    double elapsed = 0;
    while (elapsed < seconds) {
        SecretRedactor redactor;
        for (std::size_t at = 0; at < input.size(); at += 4096) {
            piece.assign(input.begin() + static_cast<std::ptrdiff_t>(at),
                         input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + 4096)));
            redactor.redact(piece);
            total += piece.size();
        }
        elapsed = cpuSeconds() - start;
    }
    return static_cast<double>(total) / elapsed / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::string folder = std::string(CORVANE_TESTDATA_DIR) + "/lzfse/";
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"ansi-log-full.raw (coloured build log)", fileText(folder + "ansi-log-full.raw")},
        {"listing-large.raw (long listing)", fileText(folder + "listing-large.raw")},
        {"random-65536.raw (random bytes)", fileText(folder + "random-65536.raw")},
        {"plain key blocks", keyBlocks("$ cat key.pem\r\n", "", "\r\n", "\r\n", 500)},
        {"keys in JSON strings (\\n)", keyBlocks("{\r\n  \"private_key\": \"", "", "\\n",
                                                 "\\n\",\r\n  \"client_id\": \"42\"\r\n}\r\n", 500)},
        {"keys quoted with \"> \"", keyBlocks("Ann wrote:\r\n> ", "> ", "\r\n", "\r\n> Ann\r\n", 500)},
        {"blocks cut short, then one-word lines", blocksCutShort(60)},
        {"look-alikes on one long line", lookAlikes()},
    };
    for (const auto& [name, bytes] : inputs) {
        if (bytes.empty()) {
            std::printf("%-42s missing\n", name.c_str());
            continue;
        }
        std::printf("%-42s %8.1f MB/s\n", name.c_str(), throughput(bytes, seconds));
    }
    return 0;
}
