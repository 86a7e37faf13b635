#pragma once

// Path helpers of the history store. The text functions work on the text
// alone, like the path functions of the platform's string type.

#include <string>
#include <string_view>

namespace corvane::PathText {

// The last component: trailing slashes ignored, "/" for the root itself, ""
// for the empty path.
std::string lastComponent(std::string_view path);

// The path without its last component: "/" when only the root is left, ""
// when the path had no folder ("cli.js").
std::string deletingLastComponent(std::string_view path);

// The path with a leading home folder written as "~" ("~" for the home folder
// itself, "~/rest" inside it); other paths unchanged. An empty or root home
// abbreviates nothing.
std::string abbreviatingHome(std::string_view path, std::string_view home);

// The user's home folder: $HOME when set and not empty, else the password
// database's entry, else "".
std::string homeFolder();

} // namespace corvane::PathText
