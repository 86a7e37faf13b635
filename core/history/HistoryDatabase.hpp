#pragma once

// The session-history store: one SQLite file with a full-text index, shared
// by every running recorder (each writes its own session) and the
// application (reads, searches, deletes, prunes, repairs).

#include "core/history/HistoryRecords.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

class HistoryDatabase {
public:
    static constexpr std::string_view fileName{"History.sqlite"};
    // The value the migration writes to the file's user_version.
    static constexpr std::int64_t schemaVersion = 1;

    // The only error the store throws: the SQLite result code of the call that
    // failed and the connection's message read right after it.
    class Failure : public std::exception {
    public:
        Failure(std::int32_t code, std::string message);

        std::int32_t code;
        std::string message;

        // "SQLite " + code + ": " + message.
        std::string description() const;
        // A temporary lock (busy or locked, extended codes included): retry later.
        bool isBusy() const;
        const char* what() const noexcept override;

        bool operator==(const Failure& other) const { return code == other.code && message == other.message; }

    private:
        std::string text_;
    };

    // A statement parameter.
    class Value {
    public:
        using Storage = std::variant<std::int64_t, double, std::string, std::vector<std::uint8_t>, std::monostate>;

        static Value int_(std::int64_t value) { return Value(Storage(std::in_place_index<0>, value)); }
        static Value real(double value) { return Value(Storage(std::in_place_index<1>, value)); }
        static Value text(std::string value) { return Value(Storage(std::in_place_index<2>, std::move(value))); }
        static Value blob(std::vector<std::uint8_t> value) {
            return Value(Storage(std::in_place_index<3>, std::move(value)));
        }
        static Value null() { return Value(Storage(std::in_place_index<4>)); }
        // Text, or null when absent.
        static Value text(const std::optional<std::string>& value) { return value ? text(*value) : null(); }

        const Storage& storage() const { return storage_; }
        bool operator==(const Value&) const = default;

    private:
        explicit Value(Storage storage) : storage_(std::move(storage)) {}
        Storage storage_;
    };

    // A new session as the recorder describes it.
    struct NewSession {
        std::string uuid;
        double started = 0;
        std::int32_t pid = 0;
        std::optional<std::string> terminalBundleID;
        std::optional<std::string> terminalName;
        std::optional<std::string> cwd;
        std::optional<std::string> shell;
        std::int64_t cols = 80;
        std::int64_t rows = 24;
        std::string recorderVersion;

        bool operator==(const NewSession&) const = default;
    };

    // One raw chunk to store: its data and timing as the chunk codec made them.
    struct NewChunk {
        double offset = 0;
        std::int64_t rawLength = 0;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> timing;

        bool operator==(const NewChunk&) const = default;
    };

    // One transcript line to store.
    struct NewLine {
        double offset = 0;
        HistoryLine::Kind kind = HistoryLine::Kind::output;
        std::string text;

        bool operator==(const NewLine&) const = default;
    };
};

} // namespace corvane
