#include "core/history/SessionHistoryPolicy.hpp"

#include "core/history/PathText.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace corvane::SessionHistoryPolicy {

namespace {

constexpr double secondsPerDay = 86400;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A versioned executable is named after its version ("2.1.3").
bool beginsWithNumber(std::string_view text) {
    if (text.empty()) return false;
    std::int32_t index = 0;
    UChar32 first = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), index, static_cast<std::int32_t>(text.size()),
            first);
    return first >= 0 && u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isInterpreter(const std::string& name) {
    return interpreters().count(name) > 0 || startsWith(name, "python");
}

// The program a script argument names: its file name without script suffixes,
// or its folder's name when the file has a generic name (".../claude-code/cli.js").
std::string scriptName(const std::string& argument) {
    std::string script = PathText::lastComponent(argument);
    for (std::string_view suffix : {".js", ".mjs", ".cjs", ".ts", ".py"})
        if (endsWith(script, suffix)) script.resize(script.size() - suffix.size());
    if (script == "cli" || script == "index" || script == "main" || script == "bin") {
        std::string folder = PathText::lastComponent(PathText::deletingLastComponent(argument));
        if (!folder.empty()) return folder;
    }
    return script;
}

} // namespace

std::optional<Retention> Retention::fromRawValue(std::int64_t rawValue) {
    for (const auto& retention : allCases())
        if (retention.rawValue() == rawValue) return retention;
    return std::nullopt;
}

const std::vector<Retention>& Retention::allCases() {
    static const std::vector<Retention> cases{week, month, quarter, year, forever};
    return cases;
}

std::string Retention::title() const {
    switch (days_) {
    case 7:
        return "1 week";
    case 30:
        return "1 month";
    case 90:
        return "3 months";
    case 365:
        return "1 year";
    default:
        return "Forever";
    }
}

std::optional<Date> Retention::cutoff(Date now) const {
    if (days_ == 0) return std::nullopt;
    return Date{now.timeIntervalSinceReferenceDate - static_cast<double>(days_) * secondsPerDay};
}

std::optional<SizeLimit> SizeLimit::fromRawValue(std::int64_t rawValue) {
    for (const auto& limit : allCases())
        if (limit.rawValue() == rawValue) return limit;
    return std::nullopt;
}

const std::vector<SizeLimit>& SizeLimit::allCases() {
    static const std::vector<SizeLimit> cases{mb500, gb1, gb2, gb5, gb10};
    return cases;
}

std::string SizeLimit::title() const {
    if (megabytes_ < 1000) return std::to_string(megabytes_) + " MB";
    return std::to_string(megabytes_ / 1000) + " GB";
}

const std::vector<KnownProgram>& agents() {
    static const std::vector<KnownProgram> table{
        {"claude", "Claude Code", {"claude", "claude-code"}},
        {"codex", "Codex", {"codex"}},
        {"gemini", "Gemini CLI", {"gemini"}},
        {"aider", "Aider", {"aider"}},
        {"opencode", "opencode", {"opencode"}},
        {"cursor-agent", "Cursor Agent", {"cursor-agent"}},
        {"amp", "Amp", {"amp"}},
        {"goose", "Goose", {"goose"}},
        {"copilot", "Copilot CLI", {"copilot"}},
    };
    return table;
}

const std::set<std::string>& ignoredPrograms() {
    static const std::set<std::string> names{"zsh",   "-zsh",        "bash", "-bash", "sh",   "fish",
                                             "login", "corvane-rec", "sudo", "env",   "tmux", "screen"};
    return names;
}

const std::set<std::string>& interpreters() {
    static const std::set<std::string> names{"node", "bun", "deno", "python", "python3", "ruby", "npx"};
    return names;
}

std::optional<KnownProgram> agent(std::string_view name) {
    for (const auto& known : agents())
        if (known.names.count(std::string(name)) > 0) return known;
    return std::nullopt;
}

bool namedByArguments(std::string_view executable) {
    const std::string name = PathText::lastComponent(executable);
    return beginsWithNumber(name) || isInterpreter(name);
}

std::optional<std::string> programName(std::string_view executable,
                                       const std::vector<std::string>& arguments) {
    std::string name = PathText::lastComponent(executable);
    if (beginsWithNumber(name) && !arguments.empty() && !arguments.front().empty())
        name = PathText::lastComponent(arguments.front());

    if (isInterpreter(name) && arguments.size() >= 2) {
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (startsWith(arguments[i], "-")) continue;
            name = scriptName(arguments[i]);
            break;
        }
    }

    if (name.empty() || ignoredPrograms().count(name) > 0) return std::nullopt;
    if (auto known = agent(name)) return known->id;
    return name;
}

} // namespace corvane::SessionHistoryPolicy
