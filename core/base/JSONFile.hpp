// One JSON document holding one value of type T, read whole and written
// whole. T reads and writes itself through JsonCoding<T>.
//
//   JSONFile<AppSettings> file = JSONFile<AppSettings>::applicationSupport("settings.json", "Corvane");
//   std::optional<AppSettings> s = file.load();  // none when no file exists
//   file.save(settings);
//
// load() throws std::system_error when the file cannot be read and
// JsonDecodingError when it cannot be decoded. save() creates missing
// folders, encodes (JsonEncodingError for a non-finite number, before
// anything is touched) and replaces the file atomically (std::system_error on
// failure; the old document then stays as it was).
//
// A document that exists but failed to load is not silently overwritten: the
// first save after such a load first keeps the old file beside it as
// "<name>.unreadable" (replacing an older one) and logs that it did.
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
        const std::optional<std::string> text = jsonfile::read(url);
        if (!text) {
            keepUnreadable_ = false;
            return std::nullopt;
        }
        try {
            const JsonValue document = parseJSON(*text);
            T value = JsonReader(document).decode<T>();
            keepUnreadable_ = false;
            return value;
        } catch (...) {
            keepUnreadable_ = true;
            throw;
        }
    }

    void save(const T& value) { jsonfile::write(url, toJSON(value), keepUnreadable_); }

private:
    // Set when the document exists but the last load failed (read or decode).
    bool keepUnreadable_ = false;
};

} // namespace corvane
