// Full-text search over a large history: builds a database of 1,000,000
// transcript lines of terminal-like text (1,000 sessions of 1,000 lines) and
// times `search` with limit 500 for common words, rare words and prefixes.
//
//   history_bench [--db PATH] [google benchmark flags]
//
// With --db the database is kept at PATH and reused by later runs; without it
// it is built in a temporary folder and removed at the end.

#include "core/history/HistoryDatabase.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using corvane::Date;
using corvane::HistoryDatabase;
using corvane::HistoryLine;

constexpr int sessionCount = 1000;
constexpr int linesPerSession = 1000;

// Terminal-like lines: prompts, build and test output, listings, logs.
class LineMaker {
public:
    explicit LineMaker(std::uint32_t seed) : random_(seed) {}

    std::string line() {
        // A word found in about 25 of the million lines.
        if (pick(40000) == 0) return sentence(4) + " xylophone " + sentence(3);
        switch (pick(12)) {
        case 0:
            return "bob@devbox " + path() + " % " + command();
        case 1:
            return "[" + std::to_string(pick(200)) + "/" + std::to_string(200) + "] Building CXX object " +
                   path() + "/" + word(files) + ".cpp.o";
        case 2:
            return path() + "/" + word(files) + ".cpp:" + std::to_string(pick(900)) + ":" +
                   std::to_string(pick(80)) + ": " + word(severities) + ": " + sentence(6);
        case 3:
            return "[ RUN      ] " + word(suites) + "Test." + word(files) + word(suites);
        case 4:
            return "[       OK ] " + word(suites) + "Test." + word(files) + " (" + std::to_string(pick(90)) +
                   " ms)";
        case 5:
            return "-rw-r--r--  1 bob  staff  " + std::to_string(pick(99999)) + " Jun " +
                   std::to_string(1 + pick(28)) + " 10:" + std::to_string(10 + pick(49)) + " " + word(files) +
                   "." + word(extensions);
        case 6:
            return "commit " + hex(40);
        case 7:
            return "    " + sentence(8);
        case 8:
            return std::to_string(2024) + "-06-" + std::to_string(10 + pick(19)) +
                   "T12:" + std::to_string(10 + pick(49)) + ":00Z " + word(levels) + " " + word(services) +
                   ": " + sentence(7);
        case 9:
            return "  " + word(files) + "." + word(extensions) + " | " + std::to_string(pick(300)) + " " +
                   std::string(1 + pick(30), '+') + std::string(pick(10), '-');
        case 10:
            return "> " + sentence(10);
        default:
            return sentence(5 + pick(10));
        }
    }

private:
    using Words = std::vector<const char*>;
    const Words commonWords{"the",     "a",      "to",   "of",      "in",     "is",       "for",     "and",
                            "with",    "on",     "file", "not",     "from",   "build",    "test",    "error",
                            "run",     "be",     "this", "that",    "found",  "value",    "config",  "server",
                            "request", "update", "new",  "use",     "data",   "function", "return",  "line",
                            "path",    "user",   "time", "version", "module", "package",  "install", "check"};
    const Words rareWords{"idempotent", "backpressure", "kerberos",   "quaternion", "flamegraph",
                          "monotonic",  "tombstone",    "shibboleth", "zeroconf",   "hysteresis",
                          "bikeshed",   "yak",          "gossip",     "semaphore",  "trampoline",
                          "vtable",     "epoll",        "inode",      "futex",      "mmap"};
    const Words files{"main",     "parser",  "lexer",  "server",  "client", "cache",
                      "store",    "render",  "layout", "history", "window", "project",
                      "settings", "network", "codec",  "index",   "utils",  "session"};
    const Words extensions{"cpp", "hpp", "py", "rs", "go", "ts", "json", "md", "txt", "log"};
    const Words severities{"warning", "error", "note"};
    const Words suites{"Layout", "History", "Codec", "Parser", "Window", "Store", "Cache", "Render"};
    const Words levels{"INFO", "WARN", "ERROR", "DEBUG"};
    const Words services{"api", "worker", "scheduler", "db", "auth", "gateway", "queue"};
    const Words commands{"git status",
                         "git log --oneline",
                         "make -j8",
                         "ls -la",
                         "cd ..",
                         "vim",
                         "npm test",
                         "cargo build",
                         "python3 manage.py migrate",
                         "docker ps",
                         "kubectl get pods",
                         "ssh prod",
                         "grep -rn TODO .",
                         "tail -f /var/log/syslog",
                         "brew upgrade",
                         "ctest -j8"};

    std::size_t pick(std::size_t n) { return random_() % n; }
    std::string word(const Words& words) { return words[pick(words.size())]; }
    std::string command() { return word(commands) + (pick(3) == 0 ? " " + word(files) : ""); }
    std::string path() { return "~/src/" + word(files) + "/" + word(files); }
    std::string hex(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "0123456789abcdef"[pick(16)];
        return text;
    }
    std::string sentence(std::size_t words) {
        std::string text;
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0) text += ' ';
            text += pick(200) == 0 ? word(rareWords) : word(commonWords);
        }
        return text;
    }

    std::mt19937 random_;
};

void build(HistoryDatabase& db) {
    LineMaker maker(42);
    const double start = 1.7e9;
    auto began = std::chrono::steady_clock::now();
    for (int s = 0; s < sessionCount; ++s) {
        HistoryDatabase::NewSession session;
        session.uuid = "bench-" + std::to_string(s);
        session.started = Date::fromUnixTime(start + s * 3600.0);
        session.cwd = "/home/bob/src";
        session.recorderVersion = "bench";
        auto id = db.createSession(session);
        for (int batch = 0; batch < linesPerSession / 500; ++batch) {
            std::vector<HistoryDatabase::NewLine> lines;
            for (int i = 0; i < 500; ++i)
                lines.push_back(
                    {static_cast<double>(batch * 500 + i), HistoryLine::Kind::output, maker.line()});
            db.append(id, {}, lines, std::nullopt, {"zsh"}, 120, 40, false,
                      Date::fromUnixTime(start + s * 3600.0 + batch));
        }
        db.endSession(id, 0, Date::fromUnixTime(start + s * 3600.0 + 1800));
    }
    db.compact();
    std::fprintf(stderr, "built %d lines in %.1f s, file %.1f MB\n", sessionCount * linesPerSession,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                 static_cast<double>(db.fileBytes()) / 1e6);
}

HistoryDatabase* database = nullptr;

void search(benchmark::State& state, const char* text) {
    std::size_t hits = 0;
    for (auto _ : state) {
        auto result = database->search(text, std::nullopt, 500);
        hits = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

} // namespace

int main(int argc, char** argv) {
    std::string keep;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--db" && i + 1 < argc)
            keep = argv[++i];
        else
            rest.push_back(argv[i]);
    }

    std::string folder;
    std::string path = keep;
    if (path.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return 1;
        folder = pattern;
        path = folder + "/History.sqlite";
    }
    bool exists = std::filesystem::exists(path);
    {
        HistoryDatabase db(path);
        if (!exists) build(db);
        database = &db;

        // Common words, rare words, prefixes (the last word typed), and phrases of two words.
        auto add = [](const std::string& group, const char* text) {
            benchmark::RegisterBenchmark(("search/" + group + "/" + text).c_str(), search, text)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        };
        for (const char* text : {"error", "build", "the", "config", "server request"})
            add("common", text);
        for (const char* text : {"kerberos", "quaternion", "futex", "xylophone", "nonexistentword"})
            add("rare", text);
        for (const char* text : {"e", "bu", "conf", "sema", "xylo", "error fou"})
            add("prefix", text);

        int count = static_cast<int>(rest.size());
        benchmark::Initialize(&count, rest.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        database = nullptr;
    }
    if (!folder.empty()) std::filesystem::remove_all(folder);
    return 0;
}
