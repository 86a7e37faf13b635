#include "recorder/Replay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>

#include "core/history/SecretRedactor.hpp"
#include "recorder/GapMarkers.hpp"
#include "recorder/TranscriptProcessor.hpp"

namespace corvane::Replay {

namespace {

// The first argument equal to `name`, when the next one is a decimal integer
// with an optional sign; otherwise the default.
std::int64_t option(const std::vector<std::string>& arguments, std::string_view name, std::int64_t fallback) {
    for (std::size_t k = 0; k + 1 < arguments.size(); ++k) {
        if (arguments[k] != name) continue;
        std::string_view text = arguments[k + 1];
        // One sign at most: from_chars itself takes a '-', so none may follow a '+'.
        if (text.starts_with('+')) {
            text.remove_prefix(1);
            if (text.starts_with('-')) return fallback;
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() ? value : fallback;
    }
    return fallback;
}

class File {
public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isReadable() const {
        struct stat info {};
        return fd_ >= 0 && ::fstat(fd_, &info) == 0 && !S_ISDIR(info.st_mode);
    }
    // Up to `size` bytes; none on a read error.
    std::optional<std::size_t> read(std::uint8_t* into, std::size_t size) {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd_, into + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

private:
    int fd_;
};

int clampedSize(std::int64_t value) {
    if (value < 0) return 0;
    if (value > 1000000) return 1000000;
    return static_cast<int>(value);
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        err << usage;
        return usageExitCode;
    }
    File file(arguments.front());
    const std::int64_t cols = option(arguments, "--cols", 80);
    const std::int64_t rows = option(arguments, "--rows", 24);
    const std::int64_t read = option(arguments, "--read", 4096);
    // A piece size below one byte would never get through the file.
    if (!file.isReadable() || read < 1) {
        err << usage;
        return usageExitCode;
    }

    TranscriptProcessor processor(clampedSize(cols), clampedSize(rows));
    std::vector<TranscriptAssembler::Line> lines;
    const auto keep = [&](std::vector<TranscriptAssembler::Line>&& more) {
        for (auto& line : more) lines.push_back(std::move(line));
    };
    const auto pieceSize = static_cast<std::uint64_t>(read);
    std::vector<std::uint8_t> piece;
    std::int64_t consumed = 0;
    bool atEnd = false;
    while (!atEnd) {
        // The buffer grows only as far as the file has bytes.
        piece.clear();
        while (piece.size() < pieceSize) {
            const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize - piece.size(), 1 << 20));
            const std::size_t old = piece.size();
            piece.resize(old + room);
            const std::optional<std::size_t> got = file.read(piece.data() + old, room);
            if (!got) {
                err << usage;
                return usageExitCode;
            }
            piece.resize(old + *got);
            if (*got < room) {
                atEnd = true;
                break;
            }
        }
        if (piece.empty()) break;
        consumed += static_cast<std::int64_t>(piece.size());
        // One microsecond per byte.
        keep(processor.consume(piece, static_cast<double>(consumed) / 1000000.0));
        if (processor.screen.isAlternateScreen()) keep(processor.assembler.snapshotAlternateScreen(processor.screen));
    }
    keep(processor.assembler.finish(processor.screen));

    // Lines are masked as the recorder masks them before it stores them: a
    // secret split between pieces reached the screen partly unmasked.
    // And as it keeps them: one marker per gap.
    GapMarkers gaps;
    for (const auto& line : lines) {
        if (!gaps.keeps(line.kind, line.text)) continue;
        if (line.kind == HistoryLine::Kind::screen) out << "S| ";
        out << SecretRedactor::redacting(line.text) << '\n';
    }
    out.flush();
    return 0;
}

} // namespace corvane::Replay
