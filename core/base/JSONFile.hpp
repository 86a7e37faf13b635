// One JSON document holding one value of type T, read whole and written
// whole. T reads and writes itself through JsonCoding<T>.
//
//   JSONFile<AppSettings> file = JSONFile<AppSettings>::applicationSupport("settings.json", "Corvane");
//   std::optional<AppSettings> s = file.load();  // none when no file exists
//   file.save(settings);
//
// load() reads only a regular file of at most maxDocumentBytes (a FIFO, a
// device or a larger file is refused as unreadable, never waited on or read
// whole); it throws std::system_error when the file cannot be read and
// JsonDecodingError when it cannot be decoded. save() creates missing
// folders (mode 0700), encodes (JsonEncodingError for a non-finite number,
// before anything is touched) and replaces the file atomically
// (std::system_error on failure; the old document then stays as it was). A
// new document gets mode 0600; a replaced one keeps its mode.
//
// A document that is a symbolic link is read and written through the link:
// the file it points to is replaced atomically in its own folder, and the
// link stays. A link to nothing is an absent document whose save creates
// the file the link names.
//
// A document that exists but failed to load is never silently overwritten:
// keepUnreadableAside() moves it to "<name>.unreadable" beside it (or
// "<name>.unreadable-2", -3, ...: an earlier copy is never replaced), and
// the first save after such a load does so itself when it was not done.
// Behind a link the file it points to is moved, in its own folder; a link
// to a FIFO or device is itself moved. A folder is never moved. Each move
// is logged.
#pragma once

#include "core/base/DataFolder.hpp"
#include "core/base/JsonCoding.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

namespace jsonfile {
// The whole document, or none when no file exists at the path.
std::optional<std::string> read(const std::filesystem::path& url);
// Moves an unreadable document aside; the copy's path, or none when there
// was nothing to move (no document, or a folder).
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& url);
// Creates the folder, keeps an unreadable old document aside when asked
// (clearing the request once done), then writes the text atomically.
void write(const std::filesystem::path& url, const JsonValue& document, bool& keepUnreadable);
} // namespace jsonfile

template <class T>
class JSONFile {
public:
    explicit JSONFile(std::filesystem::path url) : url(std::move(url)) {}

    // <per-user data folder>/<folder>/<file>.
    static JSONFile applicationSupport(std::string_view file, std::string_view folder) {
        return JSONFile(userDataFolder() / folder / file);
    }

    std::filesystem::path url;

    std::optional<T> load() {
        keepUnreadable_ = false;
        try {
            const std::optional<std::string> text = jsonfile::read(url);
            if (!text) return std::nullopt;
            const JsonValue document = parseJSON(*text);
            return JsonReader(document).decode<T>();
        } catch (...) {
            keepUnreadable_ = true;
            throw;
        }
    }

    // After a failed load: the document moved aside, and where it went; none
    // when the last load did not fail or nothing was there to move. Throws
    // std::system_error when it cannot be moved (the next save tries again).
    std::optional<std::filesystem::path> keepUnreadableAside() {
        if (!keepUnreadable_) return std::nullopt;
        std::optional<std::filesystem::path> copy = jsonfile::keepAside(url);
        keepUnreadable_ = false;
        return copy;
    }

    void save(const T& value) { jsonfile::write(url, toJSON(value), keepUnreadable_); }

private:
    // Set when the document exists but the last load failed (read or decode).
    bool keepUnreadable_ = false;
};

} // namespace corvane
