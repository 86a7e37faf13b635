#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Whether a row's text fills it to its last column (its last cell is not
// blank), so that what follows goes on in the next row: how the transcript
// joins rows into lines and how secrets are read across rows.
inline bool runsOn(std::string_view rowText) { return !rowText.empty() && rowText.back() != ' '; }

// One screen row as the transcript assembler sees it.
struct TranscriptRow {
    std::string text;       // the row's characters, empty cells as spaces
    bool isWrapped = false; // continues the row above it (a line wrapped at the margin)
    // The row's storage. Only its identity matters; the assembler keeps weak
    // references, so a freed row never passes for a new one at the same address.
    std::shared_ptr<const void> object;
    std::uint64_t generation = 0; // changes whenever the row's content is rewritten
};

// A terminal screen read by absolute row index. A row keeps its index while
// it scrolls; trimming the scrollback raises `firstAvailableRow`.
class TranscriptScreen {
public:
    virtual ~TranscriptScreen() = default;

    // The oldest row still held; rows before it were trimmed and are gone.
    virtual std::int64_t firstAvailableRow() const = 0;
    // The top row of the visible screen.
    virtual std::int64_t firstVisibleRow() const = 0;
    virtual std::int64_t visibleRowCount() const = 0;
    virtual bool isAlternateScreen() const = 0;
    // The first row whose text may still change: the top of the visible
    // screen, or a row above it that masking may still reach (a secret that
    // goes on into the screen). Rows before it are final.
    virtual std::int64_t firstUnsettledRow() const { return firstVisibleRow(); }
    // The absolute index of the cursor's row.
    virtual std::int64_t cursorRow() const = 0;
    // The row at an absolute index, or none when it is not held.
    virtual std::optional<TranscriptRow> row(std::int64_t at) const = 0;
};

} // namespace corvane
