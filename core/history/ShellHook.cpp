#include "core/history/ShellHook.hpp"

#include "core/base/Unicode.hpp"
#include "core/history/HistoryDatabase.hpp"

#include <optional>
#include <stdexcept>
#include <vector>

namespace corvane::ShellHook {

namespace {

void refuseNul(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        throw std::invalid_argument("a path for the shell hook contains a NUL character");
}

// Lines as split at line feeds: "a\n" gives "a" and "".
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        auto newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, newline - start));
        start = newline + 1;
    }
}

std::string joinLines(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// Spaces, tabs, other space separators and carriage returns off both ends.
std::string_view trimmed(std::string_view line) {
    while (true) {
        auto before = line.size();
        while (!line.empty() && line.front() == '\r')
            line.remove_prefix(1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = trimmingSpacesAndTabs(line);
        if (line.size() == before) return line;
    }
}

// The one place the history folder appears unquoted is a comment: a line
// break there would end the comment and run the rest of the path as code in
// every new shell, so control characters are shown as "?".
std::string commentSafe(std::string_view text) {
    std::string safe;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) {
            safe += '?';
        } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            safe += '?'; // C1 control, U+0080 to U+009F
            ++i;
        } else {
            safe += text[i];
        }
    }
    return safe;
}

// The block's line for the hook quoted as `hook`: checked on the name, then
// opened without following a link or blocking, checked again on what was
// opened, and read from there. The descriptor is closed unless the user's
// options make the {name} form mean a command.
std::string sourceLine(const std::string& hook) {
    return "[[ -f " + hook + " && -O " + hook +
           " ]] && zmodload -F zsh/system b:sysopen 2>/dev/null && sysopen -r -o cloexec,nofollow,nonblock "
           "-u __cv_fd " +
           hook +
           " 2>/dev/null && { [[ -f /dev/fd/$__cv_fd && -O /dev/fd/$__cv_fd ]] && source /dev/fd/$__cv_fd; "
           "[[ -o ignorebraces ]] || exec {__cv_fd}<&-; unset __cv_fd; }";
}

// The line earlier releases wrote: it sources whatever is at the path.
std::string legacyLine(const std::string& hook) {
    return "[[ -r " + hook + " ]] && source " + hook;
}

// The zsh single-quoted word at the start of `text`, as quote() writes it
// ('…' pieces joined by \'), unquoted; none when it is not one.
std::optional<std::string> leadingQuotedWord(std::string_view text) {
    std::string word;
    std::size_t at = 0;
    if (text.empty() || text.front() != '\'') return std::nullopt;
    while (at < text.size()) {
        if (text[at] == '\'') {
            const std::size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word += text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else if (text.substr(at, 2) == "\\'") {
            word += '\'';
            at += 2;
        } else {
            break;
        }
    }
    if (word.find('\0') != std::string::npos) return std::nullopt;
    return word;
}

// The hook a line of a block sources, in this release's form or an
// earlier one; none for any other line.
std::optional<std::string> namedHook(std::string_view line) {
    line = trimmed(line);
    for (std::string_view opening : {"[[ -r ", "[[ -f "}) {
        if (!line.starts_with(opening)) continue;
        const std::optional<std::string> path = leadingQuotedWord(line.substr(opening.size()));
        if (!path) continue;
        const std::string hook = quote(*path);
        if (line == legacyLine(hook) || line == sourceLine(hook)) return path;
    }
    return std::nullopt;
}

} // namespace

std::string Paths::database() const {
    return historyFolder + "/" + std::string(HistoryDatabase::fileName);
}
std::string Paths::enabledFlag() const {
    return historyFolder + "/enabled";
}
std::string Paths::pausedFlag() const {
    return historyFolder + "/paused";
}
std::string Paths::excludeFile() const {
    return historyFolder + "/exclude";
}

std::string quote(std::string_view text) {
    refuseNul(text);
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

Markers blockMarkers(std::string_view brand) {
    const std::string name(brand);
    return {"# >>> " + name + " session history >>>", "# <<< " + name + " session history <<<"};
}

std::string block(std::string_view brand, std::string_view hookPath) {
    const auto markers = blockMarkers(brand);
    return markers.begin + "\n# Added by " + std::string(brand) +
           " (Settings \u203a Session history). Turning session history off removes these lines.\n" +
           sourceLine(quote(hookPath)) + "\n" + markers.end;
}

Installed install(std::string_view into, std::string_view brand, std::string_view hookPath) {
    // Every block goes, so none an earlier release left keeps sourcing its hook.
    const std::string rest = removeEvery(into, brand).text;
    std::string text = block(brand, hookPath);
    text += rest.empty() ? "\n" : "\n\n" + rest;
    const bool changed = text != into;
    return {std::move(text), changed};
}

Removed remove(std::string_view from, std::string_view brand) {
    const auto markers = blockMarkers(brand);
    auto lines = splitLines(from);
    std::size_t begin = 0;
    while (begin < lines.size() && trimmed(lines[begin]) != markers.begin)
        ++begin;
    if (begin == lines.size()) return {std::string(from), false};
    std::size_t end = begin + 1;
    while (end < lines.size() && trimmed(lines[end]) != markers.end)
        ++end;
    if (end == lines.size()) return {std::string(from), false};

    std::size_t last = end;
    // One blank line after the block goes with it, but never the final piece
    // of the split: that would drop the file's final line feed.
    if (end + 1 < lines.size() - 1 && trimmed(lines[end + 1]).empty()) last = end + 1;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    return {joinLines(lines), true};
}

Removed removeEvery(std::string_view from, std::string_view brand) {
    Installed renewed = renew(from, brand, [](const std::optional<std::string>&) { return std::nullopt; });
    return {std::move(renewed.text), renewed.changed};
}

Installed renew(std::string_view text, std::string_view brand, const HookChoice& choose) {
    const auto markers = blockMarkers(brand);
    const std::vector<std::string_view> lines = splitLines(text);
    std::vector<std::string> kept;
    bool changed = false;
    std::size_t at = 0;
    while (at < lines.size()) {
        std::size_t end = at + 1;
        if (trimmed(lines[at]) == markers.begin) {
            while (end < lines.size() && trimmed(lines[end]) != markers.end)
                ++end;
        }
        if (trimmed(lines[at]) != markers.begin || end == lines.size()) {
            kept.emplace_back(lines[at++]); // not a block: a begin marker without an end stays too
            continue;
        }
        std::optional<std::string> named;
        for (std::size_t i = at + 1; i < end && !named; ++i)
            named = namedHook(lines[i]);
        const std::optional<std::string> hook = choose(named);
        const std::vector<std::string_view> old(lines.begin() + static_cast<std::ptrdiff_t>(at),
                                                lines.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        at = end + 1;
        if (hook) {
            const std::string current = block(brand, *hook);
            changed = changed || joinLines(old) != current;
            for (std::string_view line : splitLines(current))
                kept.emplace_back(line);
            continue;
        }
        changed = true;
        // As remove(): one blank line goes with it, never the split's last piece.
        if (at < lines.size() - 1 && trimmed(lines[at]).empty()) ++at;
    }
    std::string result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += '\n';
        result += kept[i];
    }
    return {std::move(result), changed};
}

bool isInstalled(std::string_view in, std::string_view brand) {
    const auto markers = blockMarkers(brand);
    bool begun = false;
    for (auto line : splitLines(in)) {
        auto text = trimmed(line);
        if (!begun && text == markers.begin)
            begun = true;
        else if (begun && text == markers.end)
            return true;
    }
    return false;
}

std::string script(std::string_view brandView, const Paths& paths) {
    const std::string brand(brandView);
    const std::string rec = quote(paths.recorder);
    const std::string dir = quote(paths.historyFolder);
    const std::string history = commentSafe(paths.historyFolder);
    const std::vector<std::string> lines{
        "# " + brand + " session history: generated by " + brand + ", rewritten on every launch. Don't edit.",
        "# Records what this terminal shows into " + brand + "'s local history (" + history +
            "/History.sqlite).",
        "# Skip one terminal: CORVANE_NO_RECORD=1. Pause or turn off: " + brand +
            " \u203a Settings \u203a Session history.",
        "if [[ -n $CORVANE_REC_SESSION ]]; then",
        "  # Inside a recorded session: `corvane-history pause|resume|status` for just this terminal.",
        "  corvane-history() { " + rec + " \"$@\" }",
        "  # Ghostty and iTerm2 load their shell integration before .zshrc, in the shell that started the",
        "  # recorder: load it again here (it was noted below).",
        "  if [[ -n $CORVANE_REC_INTEGRATION ]]; then",
        "    for __cv_file in ${(s.:.)CORVANE_REC_INTEGRATION}; do",
        "      [[ -r $__cv_file ]] && { builtin autoload -Uz -- $__cv_file; ${__cv_file:t}; builtin "
        "unfunction -- "
        "${__cv_file:t} } 2>/dev/null",
        "    done",
        "    unset __cv_file CORVANE_REC_INTEGRATION",
        "  fi",
        "elif [[ -o interactive && -z ${ZSH_EXECUTION_STRING-} && -z ${ZSH_SCRIPT-} && -t 0 && -t 1 \\",
        "        && -z $CORVANE_NO_RECORD && $TERM != dumb && -z $INSIDE_EMACS && $TERM_PROGRAM != vscode \\",
        "        && -z $VSCODE_PID && -z $JETBRAINS_INTELLIJ_ZSH_DIR && -x " + rec + " \\",
        "        && -e " + dir + "/enabled && ! -e " + dir + "/paused ]] && " + rec +
            " check 2>/dev/null; then",
        "  # (`check` proves the recorder actually runs, so a damaged app means an unrecorded shell, not a",
        "  # terminal that closes at once. `zsh -i -c \u2026` and `zsh -i script` are left alone: they run a "
        "command.",
        "  # The shinstdin option can't tell them apart: it reads as off while .zshrc runs, in every shell.)",
        "  if [[ ${SHELL:t} == zsh && -x $SHELL ]]; then __cv_zsh=$SHELL; else "
        "__cv_zsh=${commands[zsh]:-/bin/zsh}; fi",
        "  builtin zmodload zsh/parameter 2>/dev/null",
        "  export "
        "CORVANE_REC_INTEGRATION=${functions_source[_ghostty_deferred_init]:-}:${functions_source[iterm2_"
        "prompt_mark]:-}",
        "  # A login shell stays a login shell (.zlogin runs, `logout` works).",
        "  if [[ -o login ]]; then __cv_mode=-il; else __cv_mode=-i; fi",
        "  exec " + rec + " record --history " + dir + " -- \"$__cv_zsh\" $__cv_mode",
        "fi",
    };
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

} // namespace corvane::ShellHook
