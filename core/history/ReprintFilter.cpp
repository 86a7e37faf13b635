#include "core/history/ReprintFilter.hpp"

#include <cstring>

#include "core/base/Unicode.hpp"

namespace corvane {

bool ReprintFilter::accept(std::string_view line) {
    const std::string n = normalize(line);
    if (isReprinting) {
        if (!hasContent(n)) return false;
        if (const auto p = find(n, stream, cursor)) {
            cursor = *p + static_cast<std::int64_t>(n.size());
            return false;
        }
        isReprinting = false;
    }
    if (n.empty()) return true;
    stream += n;
    const bool full = static_cast<std::int64_t>(stream.size()) >= maxStream;
    stream += ' ';
    if (full && maxStream > 0) stream.erase(0, stream.size() - static_cast<std::size_t>(maxStream / 2));
    return true;
}

std::string ReprintFilter::normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const char ch : text) {
        if (ch == ' ' || ch == '\t') {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += ch;
    }
    return isValidUtf8(out) ? out : repairedUtf8(out);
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
