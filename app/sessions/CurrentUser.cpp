/*
 * Reads the current user's password entry through getpwuid_r and copies single text fields out of
 * it. Both public functions go through withEntry() and nonEmpty(), so a missing entry, a null
 * field and an empty field all end as no value.
 */
#include "app/sessions/CurrentUser.hpp"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace corvane::CurrentUser {

namespace {

// Calls `read` with the user's password entry, if there is one.
template <class Read> auto withEntry(Read read) -> decltype(read(std::declval<const passwd&>())) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; the buffer is then 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    // The entry's strings point into `buffer`, which dies on return, so `read` must return a copy,
    // as nonEmpty() does.
    return read(*found);
}

std::optional<std::string> nonEmpty(const char* text) {
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return std::string(text);
}

} // namespace

std::optional<std::string> loginShell() {
    return withEntry([](const passwd& entry) { return nonEmpty(entry.pw_shell); });
}

std::string name() {
    if (auto found = withEntry([](const passwd& entry) { return nonEmpty(entry.pw_name); })) {
        return *found;
    }
    return nonEmpty(std::getenv("USER")).value_or("");
}

} // namespace corvane::CurrentUser
