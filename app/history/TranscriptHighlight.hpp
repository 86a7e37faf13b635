#pragma once

// Where the words of a search query occur in a transcript's text, for the
// highlight laid over it. The query is split at white space; words of one
// character are never highlighted. A word matches regardless of letter case
// and of accents ("cafe" finds "Café", "CAFÉ" finds "cafe"). Offsets are in
// UTF-16 units, the units the text view counts in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TranscriptHighlight {
public:
    struct Range {
        std::size_t start = 0;
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };

    explicit TranscriptHighlight(std::string_view query);

    // The words that are highlighted, as the user typed them, in query order.
    static std::vector<std::string> terms(std::string_view query);

    bool isEmpty() const { return folded_.empty(); }

    // Appends the matches in `text`: for each word in order, every match
    // from the start, each next search beginning where the previous match
    // ended. Matches of different words may overlap.
    void find(std::u16string_view text, std::vector<Range>& matches) const;

    // The text as it is compared: case folded and without accents. `origin`
    // gets, for each unit of the result, the range of the text's units it
    // came from (start and end).
    static void fold(std::u16string_view text, std::u16string& folded,
                     std::vector<std::pair<std::size_t, std::size_t>>* origin);

private:
    std::vector<std::u16string> folded_;
    // Scratch space reused between calls (find runs once per line).
    mutable std::u16string text_;
    mutable std::vector<std::pair<std::size_t, std::size_t>> origin_;
};

} // namespace corvane
