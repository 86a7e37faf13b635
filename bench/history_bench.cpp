// Full-text search over a large history: builds a database of 1,000,000
// transcript lines of terminal-like text (1,000 sessions of 1,000 lines) and
// times `search` with limit 500 for common words, rare words and prefixes.
//
//   history_bench [--db PATH] [google benchmark flags]
//
// With --db the database is kept at PATH and reused by later runs; without it
// it is built in a temporary folder and removed at the end.

#include "bench/TerminalLines.hpp"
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
