// The history store on a large history.
//
// Full-text search: builds a database of 1,000,000 transcript lines of
// terminal-like text (1,000 sessions of 1,000 lines) and times `search` with
// limit 500 for common words, rare words and prefixes, and for pasted texts
// of thousands of words; then pasted texts on 2,000 long lines of 1,500 words.
//
// Pruning: builds a database of many small old sessions (190,000 unless
// --prune-sessions says otherwise; three lines and one chunk each) and times
// `prune` by age deleting all of them, on a fresh copy each time.
//
//   history_bench [--db PATH] [--prune-sessions N] [google benchmark flags]
//
// With --db the search database is kept at PATH and reused by later runs;
// without it it is built in a temporary folder and removed at the end. Each
// database is built only when a benchmark that needs it runs
// (--benchmark_filter=prune runs only the pruning).

#include "bench/TerminalLines.hpp"
#include "core/history/HistoryDatabase.hpp"
#include "core/history/tests/HistoryTestSupport.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using corvane::Date;
using corvane::HistoryDatabase;
using corvane::HistoryLine;
using corvane::bench::TerminalLines;

constexpr int sessionCount = 1000;
constexpr int linesPerSession = 1000;

void build(HistoryDatabase& db) {
    TerminalLines maker(42);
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

// Where the databases go, and the search database once built.
struct Places {
    std::string searchPath;
    std::string folder; // temporary, for the pruning databases
    std::unique_ptr<HistoryDatabase> searchDatabase;
    std::unique_ptr<HistoryDatabase> longLinesDatabase;
    int pruneSessions = 190000;
};
Places places;

HistoryDatabase& searchDatabase() {
    if (!places.searchDatabase) {
        const bool exists = std::filesystem::exists(places.searchPath);
        places.searchDatabase = std::make_unique<HistoryDatabase>(places.searchPath);
        if (!exists) build(*places.searchDatabase);
    }
    return *places.searchDatabase;
}

// 2,000 lines of 1,500 words each, drawn from 60 (the words "w0" to "w59"):
// every line holds nearly every word many times over, as a long joined line
// of a dense listing or a log might.
HistoryDatabase& longLinesDatabase() {
    if (!places.longLinesDatabase) {
        places.longLinesDatabase = std::make_unique<HistoryDatabase>(places.folder + "/long-lines.sqlite");
        HistoryDatabase& db = *places.longLinesDatabase;
        std::mt19937 random(5);
        HistoryDatabase::NewSession session;
        session.uuid = "long-lines";
        session.started = Date::fromUnixTime(1.7e9);
        session.recorderVersion = "bench";
        const auto id = db.createSession(session);
        std::vector<HistoryDatabase::NewLine> lines;
        for (int l = 0; l < 2000; ++l) {
            std::string text;
            for (int w = 0; w < 1500; ++w)
                text += "w" + std::to_string(random() % 60) + " ";
            lines.push_back({static_cast<double>(l), HistoryLine::Kind::output, text});
        }
        db.append(id, {}, lines, std::nullopt, {"zsh"}, 120, 40, false, Date::fromUnixTime(1.7e9 + 1));
        db.endSession(id, 0, Date::fromUnixTime(1.7e9 + 2));
    }
    return *places.longLinesDatabase;
}

// A search that runs out of its time budget counts as "gave up".
void search(benchmark::State& state, HistoryDatabase& (*databaseToSearch)(), const std::string& text) {
    HistoryDatabase& database = databaseToSearch();
    std::size_t hits = 0;
    std::size_t gaveUp = 0;
    for (auto _ : state) {
        try {
            auto result = database.search(text, std::nullopt, 500);
            hits = result.size();
            benchmark::DoNotOptimize(result);
        } catch (const HistoryDatabase::Failure&) {
            ++gaveUp;
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
    if (gaveUp > 0) state.counters["gave up"] = static_cast<double>(gaveUp);
}

// A pasted text of `count` words taken from lines like those stored.
std::string pastedText(int count) {
    TerminalLines maker(7);
    std::string text;
    int words = 0;
    while (words < count) {
        std::istringstream line(maker.line());
        for (std::string word; words < count && line >> word; ++words)
            text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

constexpr double pruneStart = 1.6e9;

// Sessions of three lines and one chunk each, all ended long ago, written in
// one transaction through a plain connection.
std::string pruneTemplate() {
    const std::string path = places.folder + "/prune-template.sqlite";
    if (std::filesystem::exists(path)) return path;
    HistoryDatabase(path).compact(); // the schema
    corvane::testing::OtherConnection db(path);
    const std::string count = std::to_string(places.pruneSessions);
    const std::string start = std::to_string(pruneStart);
    db.exec("BEGIN");
    db.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ")" +
        " INSERT INTO sessions (id, uuid, started, ended, last_write, state, pid, stored_bytes, line_count)" +
        " SELECT i, 'prune-' || i, " + start + " + i * 60, " + start + " + i * 60 + 30, " + start +
        " + i * 60 + 30, 1, 1000, 300, 3 FROM n");
    db.exec("INSERT INTO lines (session_id, seq, t, kind, text)"
            " SELECT id, k.seq, k.seq, 0, 'bob@devbox ~/src % make test ' || id || ' step ' || k.seq"
            " FROM sessions, (SELECT 0 AS seq UNION ALL SELECT 1 UNION ALL SELECT 2) k");
    db.exec("INSERT INTO chunks (session_id, seq, t, raw_length, data, timing)"
            " SELECT id, 0, 0, 200, randomblob(200), randomblob(12) FROM sessions");
    db.exec("COMMIT");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

void prune(benchmark::State& state) {
    const std::string source = pruneTemplate();
    const std::string path = places.folder + "/prune.sqlite";
    std::int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const std::string& file : {path, path + "-wal", path + "-shm"})
            std::filesystem::remove(file);
        std::filesystem::copy_file(source, path);
        {
            HistoryDatabase db(path);
            state.ResumeTiming();
            deleted = db.prune(Date::fromUnixTime(pruneStart + 1e9), std::nullopt);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["sessions deleted"] = static_cast<double>(deleted);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--db" && i + 1 < argc)
            places.searchPath = argv[++i];
        else if (argument == "--prune-sessions" && i + 1 < argc)
            places.pruneSessions = std::stoi(argv[++i]);
        else
            rest.push_back(argv[i]);
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    places.folder = pattern;
    if (places.searchPath.empty()) places.searchPath = places.folder + "/History.sqlite";

    // Common words, rare words, prefixes (the last word typed), and phrases of two words.
    auto add = [](const std::string& group, const std::string& text) {
        benchmark::RegisterBenchmark(("search/" + group + "/" + text).c_str(), search, searchDatabase, text)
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
    // Pasted texts: one run each, as each may take long.
    for (int words : {100, 1000, 5000})
        benchmark::RegisterBenchmark(("search/pasted/" + std::to_string(words) + " words").c_str(), search,
                                     searchDatabase, pastedText(words))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (int words : {100, 300}) {
        std::string text;
        for (int w = 0; w < words; ++w)
            text += "w" + std::to_string((w * 7) % 60) + " ";
        benchmark::RegisterBenchmark(
            ("search/pasted on long lines/" + std::to_string(words) + " words").c_str(), search,
            longLinesDatabase, text)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark(
        ("prune/" + std::to_string(places.pruneSessions) + " small old sessions").c_str(), prune)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);

    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    places.searchDatabase.reset();
    places.longLinesDatabase.reset();
    std::filesystem::remove_all(places.folder);
    return 0;
}
