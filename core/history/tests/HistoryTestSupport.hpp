/*
 * Gives the history tests a disposable folder, helpers that read or change a path's mode and
 * owner, and a raw SQLite connection. A test usually creates the folder first and opens the
 * connection on a path inside it, so the connection must be destroyed before the folder is
 * removed. The connection throws on SQL that fails to prepare or execute, while the path helpers
 * report failure through their return value.
 */
#pragma once

// Fixtures shared by the history store's tests: a private temporary folder
// and a second, plain SQLite connection to the same file (another process's
// view, used to inspect the file and to inject faults).

#include "core/base/tests/Umask.hpp"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-history-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have taken permissions off the folder, and without them its entries could not
        // be listed or deleted. The error_code overloads report failure without throwing, which
        // matters in a destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the first owner still uses
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Follows symbolic links and drops the file type bits, keeping the permission, setuid, setgid and
// sticky bits. A path that cannot be read gives 0, the same as a file with no permissions.
inline unsigned modeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Another user to hand a file or folder to, as someone else's would be:
// only root can, so tests of it skip otherwise.
inline constexpr uid_t otherUser = 65534;
inline bool canHandOver() {
    return ::geteuid() == 0;
}
// lchown changes a symbolic link itself, not its target.
inline bool handOver(const std::string& path) {
    return ::lchown(path.c_str(), otherUser, otherUser) == 0;
}
// Looks at a link itself, matching handOver. A missing path leaves the zeroed struct as it is and
// gives 0, which is also root's id.
inline uid_t ownerOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_uid;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    // A folder that cannot be opened gives an end iterator, and so an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class OtherConnection {
public:
    explicit OtherConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        // Waits up to 5000 ms for a lock held by another connection before a statement fails as
        // busy.
        sqlite3_busy_timeout(db_, 5000);
        // SQLite keeps this setting per connection, so the store's own setting does not carry over
        // to this one.
        exec("PRAGMA foreign_keys = ON");
    }
    ~OtherConnection() { sqlite3_close_v2(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message is copied before sqlite3_free releases it, because the exception is
            // built afterwards.
            std::string message = error != nullptr ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // Column 0 of the first row as text; absent for no row or NULL.
    std::optional<std::string> text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        std::optional<std::string> result;
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The byte count keeps text with embedded zero bytes whole. The copy must be made
            // before finalize, which invalidates the column pointer.
            result = std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        }
        sqlite3_finalize(statement);
        return result;
    }

    // Every row, each column as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
        std::vector<std::vector<std::string>> result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The type is read before sqlite3_column_text, which may convert the value and
                // leave its type undefined.
                if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
                    row.push_back("NULL");
                } else {
                    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    row.emplace_back(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
                }
            }
            result.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return result;
    }

    // No row or NULL gives -999999, a value that a count or an id would not normally have. Text
    // that does not start with a number makes stoll throw.
    long long integer(const std::string& sql) { return std::stoll(text(sql).value_or("-999999")); }

private:
    sqlite3* db_ = nullptr;
};

} // namespace corvane::testing
