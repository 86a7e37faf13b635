#include "core/history/TranscriptLines.hpp"

namespace corvane {

TranscriptLines::Line TranscriptLines::operator[](std::size_t index) const {
    const Row& row = storage_->rows[index];
    const std::size_t start = index == 0 ? 0 : storage_->rows[index - 1].textEnd;
    return Line{row.id,   row.sessionID,
                row.seq,  row.offset,
                row.kind, std::string_view(storage_->text).substr(start, row.textEnd - start)};
}

void TranscriptLines::append(std::span<const HistoryLine> lines) {
    if (lines.empty()) return;
    if (!storage_) {
        storage_ = std::make_shared<Storage>();
    } else if (storage_.use_count() > 1) {
        // Shared with a copy (only this thread makes copies, so the count
        // cannot grow meanwhile): the copy keeps the lines as they were.
        storage_ = std::make_shared<Storage>(*storage_);
    }
    Storage& storage = *storage_;
    std::size_t bytes = 0;
    for (const HistoryLine& line : lines)
        bytes += line.text.size();
    // The first lines in take exactly their room; later ones grow it as a
    // list grows.
    if (storage.rows.empty()) {
        storage.rows.reserve(lines.size());
        storage.text.reserve(bytes);
    }
    for (const HistoryLine& line : lines) {
        storage.text += line.text;
        storage.rows.push_back(
            {line.id, line.sessionID, line.seq, line.offset, storage.text.size(), line.kind});
    }
}

std::size_t TranscriptLines::heldBytes() const {
    if (!storage_) return 0;
    return storage_->rows.capacity() * sizeof(Row) + storage_->text.capacity();
}

bool TranscriptLines::operator==(const TranscriptLines& other) const {
    if (storage_ == other.storage_) return true;
    if (size() != other.size()) return false;
    return storage_->rows == other.storage_->rows && storage_->text == other.storage_->text;
}

} // namespace corvane
