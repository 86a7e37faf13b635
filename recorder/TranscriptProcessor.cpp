#include "recorder/TranscriptProcessor.hpp"

#include <algorithm>
#include <cstring>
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
    unmasked_.assign(chunk.begin(), chunk.end());
    lastRetroactiveMask = redactor.redact(chunk);
    learnMasked(chunk);
    // A key the bytes show whole is masked before the screen draws it: the
    // screen then shows masks, and the earlier draws of that key, which it
    // followed while the key was too short, must be masked with it.
    if (screen.followsPossibleKeys() &&
        (lastRetroactiveMask > 0 || !std::equal(chunk.begin(), chunk.end(), unmasked_.begin())))
        screen.secretMaskedInOutput();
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

void TranscriptProcessor::learnMasked(std::span<const std::uint8_t> chunk) {
    KnownSecrets& known = screen.knownSecrets();
    const std::uint64_t start = screen.fed();
    const std::vector<std::uint8_t>& tail = unmaskedTail_;
    const std::size_t late =
        std::min(static_cast<std::size_t>(std::max<std::int64_t>(lastRetroactiveMask, 0)), tail.size());
    for (std::size_t k = tail.size() - late; k < tail.size(); ++k)
        if (tail[k] != SecretRedactor::mask)
            captured_.masked(start - (tail.size() - k), static_cast<char>(tail[k]),
                             k > 0 ? static_cast<char>(tail[k - 1]) : 0, known);
    const std::uint8_t* data = chunk.data();
    const std::uint8_t* end = data + chunk.size();
    for (const std::uint8_t* at = data;
         (at = static_cast<const std::uint8_t*>(
              std::memchr(at, SecretRedactor::mask, static_cast<std::size_t>(end - at))));
         ++at) {
        const auto i = static_cast<std::size_t>(at - data);
        if (unmasked_[i] == SecretRedactor::mask) continue;
        const std::uint8_t before = i > 0 ? unmasked_[i - 1] : tail.empty() ? 0 : tail.back();
        captured_.masked(start + i, static_cast<char>(unmasked_[i]), static_cast<char>(before), known);
    }
    // A secret that reaches the chunk's end may go on in the next one.
    if (chunk.empty() || chunk.back() != SecretRedactor::mask || unmasked_.back() == SecretRedactor::mask)
        captured_.end(known);
    // The end of the chunk as it came, which the next one may mask after the fact.
    constexpr std::size_t kept = SecretRedactor::maxCarry + 1;
    if (unmasked_.size() >= kept) {
        unmaskedTail_.assign(unmasked_.end() - static_cast<std::ptrdiff_t>(kept), unmasked_.end());
    } else {
        unmaskedTail_.insert(unmaskedTail_.end(), unmasked_.begin(), unmasked_.end());
        if (unmaskedTail_.size() > kept)
            unmaskedTail_.erase(unmaskedTail_.begin(),
                                unmaskedTail_.end() - static_cast<std::ptrdiff_t>(kept));
    }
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
