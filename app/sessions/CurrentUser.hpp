#pragma once

#include <optional>
#include <string>

namespace corvane::CurrentUser {

// The login shell of the user running the application, from the password
// database; none without an entry or without a shell in it.
std::optional<std::string> loginShell();

// The user's name from the password database, else $USER, else "".
std::string name();

} // namespace corvane::CurrentUser
