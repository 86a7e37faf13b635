/*
 * Turns the arguments and the environment into either nothing or one line for the person.
 * problem() asks xDisplay() which display will be opened, returns early when X is not used or no
 * display is named, and only then tries a connection. The environment and the connection come in
 * as functions, so these decisions touch neither the process nor a server themselves;
 * processEnvironment() and connectToX() are the real ones.
 */
#include "app/shell/DisplayCheck.hpp"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace corvane::DisplayCheck {

namespace {

constexpr std::string_view howToReachOne =
    "from a machine with a display, log in here with X forwarding (ssh -X you@this-machine) and start "
    "Corvane in that session";

// The value after `-name` or `--name` in the arguments, the last one given.
std::optional<std::string> option(const std::vector<std::string>& arguments, std::string_view name) {
    std::optional<std::string> value;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // Dropping one dash lets "--platform" and "-platform" meet the same comparison below.
        if (argument.starts_with("--")) argument.remove_prefix(1);
        // The whole name must match, so "-platformtheme" is not "platform". A match takes the next
        // argument whatever it looks like; a name that ends the list has no value and is ignored.
        if (argument.size() == name.size() + 1 && argument[0] == '-' && argument.substr(1) == name)
            value = arguments[++i];
    }
    return value;
}

bool isWaylandSession(const Environment& environment) {
    const auto wayland = environment("WAYLAND_DISPLAY");
    return (wayland && !wayland->empty()) || environment("XDG_SESSION_TYPE") == "wayland";
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

std::optional<std::string> xDisplay(const std::vector<std::string>& arguments,
                                    const Environment& environment) {
    std::optional<std::string> platform = option(arguments, "platform");
    if (!platform || platform->empty()) platform = environment("QT_QPA_PLATFORM");
    if (!platform || platform->empty()) {
        if (isWaylandSession(environment)) return std::nullopt;
        platform = "xcb";
    }
    if (platform->find(';') != std::string::npos) return std::nullopt;
    // "xcb:option" is cut to "xcb"; without a ':' find() gives npos and substr() keeps the whole
    // text.
    if (platform->substr(0, platform->find(':')) != "xcb") return std::nullopt;
    if (auto display = option(arguments, "display")) return display;
    return environment("DISPLAY").value_or("");
}

std::optional<std::string> problem(const std::vector<std::string>& arguments, const Environment& environment,
                                   const Connect& connect) {
    const auto display = xDisplay(arguments, environment);
    if (!display) return std::nullopt;
    if (display->empty())
        return "Corvane needs a display, and DISPLAY is not set: " + std::string(howToReachOne) + ".";
    const auto failure = connect(*display);
    if (!failure) return std::nullopt;
    return "Corvane needs a display, and display " + quoted(*display) + " cannot be opened (" + *failure +
           "): " + std::string(howToReachOne) + ".";
}

std::string advice() {
    return "Corvane needs a display: " + std::string(howToReachOne) + ".";
}

std::optional<std::string> processEnvironment(const char* name) {
    if (const char* value = std::getenv(name)) return value;
    return std::nullopt;
}

std::optional<std::string> connectToX(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect() returns an object even when it fails, so the error is read from it, and before
    // xcb_disconnect() frees it.
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
    case 0:
        return std::nullopt;
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "it has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    default:
        return "no X server answers there, or it refused the connection";
    }
}

} // namespace corvane::DisplayCheck
