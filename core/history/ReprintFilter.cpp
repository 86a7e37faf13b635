#include "core/history/ReprintFilter.hpp"

#include <bit>
#include <cstring>

#include "core/base/ByteLanes.hpp"
#include "core/base/Unicode.hpp"

namespace corvane {

namespace {

using lanes::Bytes;
using lanes::firstSetLane;
using lanes::load;

// The position of the first byte outside ASCII (the size when none is).
std::size_t firstWideByte(std::string_view text) {
    std::size_t i = 0;
    for (; text.size() - i >= sizeof(Bytes); i += sizeof(Bytes)) {
        const Bytes v = load(text.data() + i);
        const std::size_t lane = firstSetLane(reinterpret_cast<Bytes>(v >= 0x80));
        if (lane != sizeof(Bytes)) return i + lane;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

} // namespace

bool ReprintFilter::accept(std::string_view line) {
    if (!isReprinting) {
        remember(line);
        return true;
    }
    const std::string n = normalize(line);
    if (!hasContent(n)) return false;
    if (const auto p = find(n, stream, cursor)) {
        cursor = *p + static_cast<std::int64_t>(n.size());
        return false;
    }
    isReprinting = false;
    remember(n);
    return true;
}

void ReprintFilter::remember(std::string_view line) {
    // The stream lives at up to its maximum size and one line more: grow it
    // once, not by copies (only a line longer than the margin moves it).
    constexpr std::size_t lineMargin = 65536;
    if (maxStream > 0 && stream.capacity() < static_cast<std::size_t>(maxStream) + 1)
        stream.reserve(static_cast<std::size_t>(maxStream) + 1 + lineMargin);
    const std::size_t start = stream.size();
    const bool wide = appendNormalized(stream, line);
    if (stream.size() == start) return;
    const std::string_view added = std::string_view(stream).substr(start);
    // ASCII before the first byte outside it is valid and ends on a character.
    if (wide && !isValidUtf8(added.substr(firstWideByte(added)))) {
        const std::string repaired = repairedUtf8(added);
        stream.replace(start, std::string::npos, repaired);
    }
    const bool full = static_cast<std::int64_t>(stream.size()) >= maxStream;
    stream += ' ';
    if (full && maxStream > 0) stream.erase(0, stream.size() - static_cast<std::size_t>(maxStream / 2));
}

bool ReprintFilter::appendNormalized(std::string& out, std::string_view text) {
    const auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    if (begin == end) return false;
    const std::size_t start = out.size();
    out.resize(start + (end - begin));
    const char* const in = text.data();
    char* const first = out.data() + start;
    char* p = first;
    Bytes seen{};
    unsigned char seenOne = 0; // bytes taken one at a time
    // Text between blanks and single spaces stand as they are: copy them
    // sixteen bytes at a time up to the next tab or blank after a blank.
    // The first byte is no blank, and neither is the last.
    std::size_t i = begin;
    seenOne = static_cast<unsigned char>(in[i]);
    *p++ = in[i++];
    while (i < end) {
        if (end - i >= sizeof(Bytes)) {
            const Bytes v = load(in + i);
            const Bytes before = load(in + i - 1);
            const Bytes tabs = reinterpret_cast<Bytes>(v == '\t');
            const Bytes blanks = tabs | reinterpret_cast<Bytes>(v == ' ');
            const Bytes blanksBefore = reinterpret_cast<Bytes>(before == ' ') | reinterpret_cast<Bytes>(before == '\t');
            const std::size_t plain = firstSetLane(tabs | (blanks & blanksBefore));
            seen |= v;
            std::memcpy(p, in + i, sizeof(Bytes));
            p += plain;
            i += plain;
            if (plain == sizeof(Bytes)) continue;
        } else if (!isBlank(in[i]) || !isBlank(in[i - 1])) {
            seenOne |= static_cast<unsigned char>(in[i]);
            *p++ = in[i] == '\t' ? ' ' : in[i];
            ++i;
            continue;
        }
        // A tab or a blank after a blank: its run becomes one space, which
        // a space before it already is.
        if (!isBlank(in[i - 1])) *p++ = ' ';
        while (isBlank(in[i])) ++i;
    }
    out.resize(start + static_cast<std::size_t>(p - first));
    std::uint64_t halves[2];
    std::memcpy(halves, &seen, sizeof halves);
    return ((halves[0] | halves[1]) & 0x8080808080808080ULL) != 0 || seenOne >= 0x80;
}

std::string ReprintFilter::normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (appendNormalized(out, text) && !isValidUtf8(out)) return repairedUtf8(out);
    return out;
}

bool ReprintFilter::hasContent(std::string_view text) {
    bool wide = false;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
        if (b >= 0x80) wide = true;
    }
    if (!wide) return false;
    for (const char32_t c : unicodeScalars(text))
        if (isAlphabetic(c) || isNumeric(c)) return true;
    return false;
}

std::optional<std::int64_t> ReprintFilter::find(std::string_view needle, std::string_view stream, std::int64_t from) {
    if (needle.empty() || from < 0) return std::nullopt;
    const auto start = static_cast<std::size_t>(from);
    if (start > stream.size() || stream.size() - start < needle.size()) return std::nullopt;
    // memmem is linear in the stream, which can hold two megabytes.
    const void* hit = memmem(stream.data() + start, stream.size() - start, needle.data(), needle.size());
    if (hit == nullptr) return std::nullopt;
    return static_cast<const char*>(hit) - stream.data();
}

} // namespace corvane
