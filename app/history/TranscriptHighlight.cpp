/*
 * Folds the words of a query and the text of a transcript into one comparable form, searches for
 * the first in the second, and maps each hit back to offsets in the unfolded text. The constructor
 * splits the query and keeps the folded words; find folds the text it is given and looks for each
 * of them. Both sides have to go through equivalent folding, or equal words stop matching. find
 * writes to mutable scratch members although it is const, so two threads must not call it on one
 * object at the same time.
 */
#include "app/history/TranscriptHighlight.hpp"

#include "core/base/Unicode.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace corvane {

namespace {

bool isAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

char16_t asciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

void appendScalar(std::u16string& out, UChar32 scalar) {
    if (scalar <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(scalar));
    } else {
        out.push_back(static_cast<char16_t>(U16_LEAD(scalar)));
        out.push_back(static_cast<char16_t>(U16_TRAIL(scalar)));
    }
}

// Appends the folded form of one scalar: its canonical decomposition without
// the non-spacing marks (the accents), each part case folded.
void foldScalar(UChar32 scalar, std::u16string& out) {
    if (scalar < 0x80) {
        out.push_back(asciiLower(static_cast<char16_t>(scalar)));
        return;
    }
    // A scalar without a decomposition, or a failed lookup of the normalizer, is folded as it
    // stands. U+00C9 (É) decomposes to E and U+0301; the mark is dropped and E folds to e.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposition;
    if (U_FAILURE(status) || !nfd->getDecomposition(scalar, decomposition)) decomposition = icu::UnicodeString(scalar);
    for (int32_t i = 0; i < decomposition.length();) {
        const UChar32 part = decomposition.char32At(i);
        i += U16_LENGTH(part);
        if (u_charType(part) == U_NON_SPACING_MARK) continue;
        appendScalar(out, u_foldCase(part, U_FOLD_CASE_DEFAULT));
    }
}

std::u16string utf16(std::string_view text) {
    std::u16string out;
    for (const char32_t scalar : unicodeScalars(text)) appendScalar(out, static_cast<UChar32>(scalar));
    return out;
}

} // namespace

std::vector<std::string> TranscriptHighlight::terms(std::string_view query) {
    std::vector<std::string> result;
    std::string piece;
    // Several spaces in a row end an empty piece, which the length check drops as well.
    const auto finish = [&] {
        if (characterCount(piece) > 1) result.push_back(piece);
        piece.clear();
    };
    for (const char32_t scalar : unicodeScalars(query)) {
        if (u_isUWhiteSpace(static_cast<UChar32>(scalar))) {
            finish();
        } else {
            appendUtf8(piece, scalar);
        }
    }
    // The last word has no white space after it to end it.
    finish();
    return result;
}

TranscriptHighlight::TranscriptHighlight(std::string_view query) {
    for (const std::string& term : terms(query)) {
        std::u16string folded;
        fold(utf16(term), folded, nullptr);
        // A word of accents alone folds to nothing and matches nowhere.
        if (!folded.empty()) folded_.push_back(std::move(folded));
    }
}

void TranscriptHighlight::fold(std::u16string_view text, std::u16string& folded,
                               std::vector<std::pair<std::size_t, std::size_t>>* origin) {
    folded.clear();
    if (origin) origin->clear();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        UChar32 scalar = 0;
        U16_NEXT(text.data(), i, text.size(), scalar);
        const std::size_t before = folded.size();
        foldScalar(scalar, folded);
        if (!origin) continue;
        if (folded.size() > before) {
            // Every unit a scalar folds to gets that scalar's whole range. For "e", U+0301, "x"
            // the result is "ex" with the origins {0,2} and {2,3}, so a match on "e" covers its
            // accent too.
            origin->insert(origin->end(), folded.size() - before, {start, i});
        } else if (!origin->empty()) {
            // A dropped accent belongs to the letter before it.
            origin->back().second = i;
        }
    }
}

void TranscriptHighlight::find(std::u16string_view text, std::vector<Range>& matches) const {
    if (folded_.empty() || text.empty()) return;
    // Most terminal text is ASCII: then folding is lowering and offsets stay put.
    const bool ascii = isAscii(text);
    // Lowering gives the same result as fold for ASCII, so both paths can be searched for the same
    // folded words.
    if (ascii) {
        text_.assign(text);
        std::transform(text_.begin(), text_.end(), text_.begin(), asciiLower);
    } else {
        fold(text, text_, &origin_);
    }
    const std::u16string_view haystack(text_);
    for (const std::u16string& term : folded_) {
        std::size_t from = 0;
        while (from < haystack.size()) {
            const std::size_t found = haystack.find(term, from);
            if (found == std::u16string_view::npos) break;
            const std::size_t end = found + term.size();
            if (ascii) {
                matches.push_back({found, term.size()});
            } else {
                const std::size_t start = origin_[found].first;
                // The end comes from the last matched unit, as `end` itself may lie one past the
                // last origin.
                matches.push_back({start, origin_[end - 1].second - start});
            }
            // This moves forward only because the constructor keeps no empty words.
            from = end;
        }
    }
}

} // namespace corvane
