#include "recorder/TranscriptProcessor.hpp"

#include <algorithm>
#include <iterator>

namespace corvane {

namespace {

void append(std::vector<TranscriptAssembler::Line>& to, std::vector<TranscriptAssembler::Line>&& from) {
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The end of a sequence the scanner found at `offset`: after "ESC c", or
// after the first final byte of a control sequence. The two-part wipes end
// after their first part; the rest is fed as ordinary output.
std::size_t sequenceEnd(std::span<const std::uint8_t> chunk, std::size_t offset) {
    std::size_t i = offset;
    if (i < chunk.size() && chunk[i] == 0x1B) ++i;
    if (i < chunk.size() && chunk[i] == 'c') return i + 1;
    while (i < chunk.size()) {
        const std::uint8_t b = chunk[i++];
        if (b >= 0x40 && b <= 0x7E && b != '[') break;
    }
    return i;
}

} // namespace

TranscriptProcessor::TranscriptProcessor(int cols, int rows, EmulatorScreen::Guard guard,
                                         EmulatorScreen::Secrets secrets)
    : screen(cols, rows, EmulatorScreen::defaultScrollback, guard, secrets) {}

void TranscriptProcessor::collect(std::vector<TranscriptAssembler::Line>& lines) {
    auto collected = assembler.collect(screen);
    if (collected.droppedRows) {
        droppedRows = true;
        lines.push_back({std::string(tooFastMarker), HistoryLine::Kind::marker});
    }
    append(lines, std::move(collected.lines));
}

void TranscriptProcessor::feed(std::span<const std::uint8_t> bytes, std::vector<TranscriptAssembler::Line>& lines) {
    // One slice at most scrolls through the scrollback between two reads.
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), feedSlice);
        screen.feed(bytes.first(n));
        collect(lines);
        bytes = bytes.subspan(n);
    }
}

std::vector<TranscriptAssembler::Line> TranscriptProcessor::consume(std::span<std::uint8_t> chunk, double time) {
    std::vector<TranscriptAssembler::Line> lines;
    assembler.clock = time;
    collect(lines);
    // A key the bytes show whole is masked before the screen draws it: the
    // screen then shows masks, and the earlier draws of that key, which it
    // followed while the key was too short, must be masked with it.
    const bool following = screen.followsPossibleKeys();
    const auto masks = [&] { return std::count(chunk.begin(), chunk.end(), SecretRedactor::mask); };
    const auto masksBefore = following ? masks() : 0;
    lastRetroactiveMask = redactor.redact(chunk);
    if (following && (lastRetroactiveMask > 0 || masks() > masksBefore)) screen.secretMaskedInOutput();
    const std::span<const std::uint8_t> bytes(chunk.data(), chunk.size());
    std::size_t position = 0;
    for (const ControlSequenceScanner::Match& match : scanner.scan(bytes)) {
        const std::size_t offset = std::max(match.offset, position);
        feed(bytes.subspan(position, offset - position), lines);
        const std::size_t end = std::max(sequenceEnd(bytes, offset), offset);
        const auto sequence = bytes.subspan(offset, end - offset);
        using Kind = ControlSequenceScanner::Kind;
        // The rows are read next: what they show of secrets is masked first.
        screen.maskSecrets(EmulatorScreen::Moment::midOutput);
        switch (match.kind) {
        case Kind::enterAlternateScreen:
            append(lines, assembler.alternateScreenWillOpen(screen));
            screen.feed(sequence);
            screen.afterSequence(match.kind);
            break;
        case Kind::leaveAlternateScreen:
            screen.alternateWillClose();
            append(lines, assembler.snapshotAlternateScreen(screen));
            screen.feed(sequence);
            screen.afterSequence(match.kind);
            break;
        case Kind::wipeScreen:
        case Kind::clearScrollback:
        case Kind::reset:
            append(lines, assembler.screenWillBeWiped(screen));
            screen.feed(sequence);
            screen.afterSequence(match.kind);
            assembler.screenWiped(screen, match.kind != Kind::wipeScreen);
            break;
        }
        position = end;
    }
    feed(bytes.subspan(position), lines);
    screen.maskSecrets();
    // Rows held for a possible key that this reading decided are final now.
    collect(lines);
    maskDrawn(chunk);
    return lines;
}

void TranscriptProcessor::maskDrawn(std::span<std::uint8_t> chunk) {
    earlierMasks.clear();
    const std::uint64_t start = screen.fed() - chunk.size();
    for (const EmulatorScreen::MaskedByte& mask : screen.takeMaskedBytes()) {
        if (mask.offset < start) {
            earlierMasks.push_back(mask);
        } else if (std::uint8_t& byte = chunk[mask.offset - start]; byte == mask.byte) {
            byte = SecretRedactor::mask;
        }
    }
}

} // namespace corvane
