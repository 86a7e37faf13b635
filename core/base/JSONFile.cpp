#include "core/base/JSONFile.hpp"

#include "core/base/Files.hpp"
#include "core/base/Log.hpp"
#include "core/base/Uuid.hpp"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane::jsonfile {

namespace {

// Moves an unreadable document to "<name>.unreadable" without ever leaving
// the document missing: a hard link keeps it in place until the new one
// replaces it. Where hard links are not possible, it is renamed instead.
void keepAside(const std::filesystem::path& url) {
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0) {
        if (errno == ENOENT) return; // gone meanwhile: nothing to keep
        throw std::system_error(errno, std::generic_category(), "can't inspect " + url.string());
    }
    if (!S_ISREG(st.st_mode)) return; // a folder or the like is never replaced by a save anyway
    std::filesystem::path aside = url;
    aside += ".unreadable";
    std::filesystem::path link = url.parent_path() / ("." + url.filename().string() + "." + Uuid::random().uuidString());
    if (::link(url.c_str(), link.c_str()) == 0) {
        if (::rename(link.c_str(), aside.c_str()) != 0) {
            const int error = errno;
            ::unlink(link.c_str());
            throw std::system_error(error, std::generic_category(), "can't keep aside " + url.string());
        }
    } else if (::rename(url.c_str(), aside.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "can't keep aside " + url.string());
    }
    Log("Corvane", "app").notice("Kept the unreadable " + url.string() + " as " + aside.string());
}

} // namespace

std::optional<std::string> read(const std::filesystem::path& url) {
    try {
        return readFile(url);
    } catch (const std::system_error& e) {
        // No file at the path, also when a folder on the way is missing.
        if (e.code() == std::errc::no_such_file_or_directory || e.code() == std::errc::not_a_directory)
            return std::nullopt;
        throw;
    }
}

void write(const std::filesystem::path& url, const JsonValue& document, bool& keepUnreadable) {
    if (url.has_parent_path()) std::filesystem::create_directories(url.parent_path());
    const std::string text = writeJSON(document);
    if (keepUnreadable) {
        keepAside(url);
        keepUnreadable = false;
    }
    writeFileAtomically(url, text);
}

} // namespace corvane::jsonfile
