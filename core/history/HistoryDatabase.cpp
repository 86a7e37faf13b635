#include "core/history/HistoryDatabase.hpp"

namespace corvane {

HistoryDatabase::Failure::Failure(std::int32_t code, std::string message)
    : code(code), message(std::move(message)) {
    text_ = description();
}

std::string HistoryDatabase::Failure::description() const {
    return "SQLite " + std::to_string(code) + ": " + message;
}

bool HistoryDatabase::Failure::isBusy() const {
    int primary = code & 0xff;
    return primary == 5 || primary == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

const char* HistoryDatabase::Failure::what() const noexcept { return text_.c_str(); }

} // namespace corvane
