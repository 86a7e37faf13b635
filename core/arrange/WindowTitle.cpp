/*
 * Shortens a title by splitting it at spaced em dashes, dropping parts from the end, cleaning what
 * remains and joining it again. The size test must run before the part count is checked, because a
 * size would otherwise count as a part.
 */
#include "core/arrange/WindowTitle.hpp"

#include "core/base/Unicode.hpp"

#include <algorithm>
#include <vector>

namespace corvane::WindowTitle {

namespace {

constexpr std::string_view separator = " — ";

std::vector<std::string> parts(std::string_view title) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        const std::size_t at = title.find(separator, start);
        // Without a further separator the count is npos minus start, which substr cuts to the rest
        // of the title. Even an empty title therefore yields one part.
        out.emplace_back(trimmingSpacesAndTabs(title.substr(start, at - start)));
        if (at == std::string_view::npos) return out;
        start = at + separator.size();
    }
}

bool isNumber(std::string_view character) {
    const std::u32string scalars = unicodeScalars(character);
    return !scalars.empty() && isNumeric(scalars.front());
}

// Two runs of numbers around "×" or "x", such as 120×40 or 80x24.
bool isSize(std::string_view part) {
    std::vector<std::vector<std::string_view>> pieces(1);
    for (std::string_view ch : characters(part)) {
        if (ch == "×" || ch == "x") {
            // Opens a new piece only after a filled one, so repeated or leading signs leave no
            // empty piece between numbers.
            if (!pieces.back().empty()) pieces.emplace_back();
        } else {
            pieces.back().push_back(ch);
        }
    }
    if (pieces.back().empty()) pieces.pop_back();
    if (pieces.size() != 2) return false;
    for (const auto& piece : pieces)
        if (!std::all_of(piece.begin(), piece.end(), isNumber)) return false;
    return true;
}

// "✳︎ build" -> "build": a leading symbol (one character, whatever its
// scalars) followed by a space.
std::string withoutStatusSymbol(const std::string& part) {
    const std::u32string scalars = unicodeScalars(part);
    if (scalars.empty()) return part;
    const char32_t first = scalars.front();
    if (isLetterMarkOrNumber(first) ||
        std::u32string_view(U"~/.-_([").find(first) != std::u32string_view::npos)
        return part;
    const auto chars = characters(part);
    if (chars.size() < 2 || chars[1] != " ") return part;
    // The characters are views into the part, so pointer distance gives the byte offset just past
    // the space, however many bytes the symbol takes.
    const std::size_t cut = static_cast<std::size_t>(chars[1].data() + chars[1].size() - part.data());
    return part.substr(cut);
}

} // namespace

std::string short_(std::string_view title) {
    std::vector<std::string> ps = parts(title);
    // "vim — notes — zsh — 80x24" loses the size, then "zsh" as the third part, and gives "vim —
    // notes". A title that is only a size leaves no parts and is returned whole below.
    if (isSize(ps.back())) ps.pop_back();
    if (ps.size() > 2) ps.pop_back();
    std::string joined;
    bool any = false;
    for (const auto& p : ps) {
        const std::string stripped = withoutStatusSymbol(p);
        if (stripped.empty()) continue;
        if (any) joined += separator;
        joined += stripped;
        any = true;
    }
    return any ? joined : std::string(title);
}

} // namespace corvane::WindowTitle
