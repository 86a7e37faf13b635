#include "core/history/ReprintFilter.hpp"

#include <algorithm>
#include <cstring>

#include "core/base/Unicode.hpp"

namespace corvane {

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
    // The stream lives at up to its maximum size: grow it once, not by copies.
    if (maxStream > 0 && stream.capacity() < static_cast<std::size_t>(maxStream) + 1)
        stream.reserve(static_cast<std::size_t>(maxStream) + 1);
    const std::size_t start = stream.size();
    appendNormalized(stream, line);
    if (stream.size() == start) return;
    const std::string_view added = std::string_view(stream).substr(start);
    if (std::any_of(added.begin(), added.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }) &&
        !isValidUtf8(added)) {
        const std::string repaired = repairedUtf8(added);
        stream.replace(start, std::string::npos, repaired);
    }
    const bool full = static_cast<std::int64_t>(stream.size()) >= maxStream;
    stream += ' ';
    if (full && maxStream > 0) stream.erase(0, stream.size() - static_cast<std::size_t>(maxStream / 2));
}

void ReprintFilter::appendNormalized(std::string& out, std::string_view text) {
    const auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && !isBlank(text[end])) ++end;
        out.append(text, i, end - i);
        i = end;
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i < text.size()) out += ' ';
    }
}

std::string ReprintFilter::normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendNormalized(out, text);
    if (!isValidUtf8(out)) return repairedUtf8(out);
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
