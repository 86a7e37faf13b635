// Builds the decoder's libFuzzer target with clang (the main build uses g++)
// and runs it for a bounded time, seeded with the reference vectors. Skipped
// when clang or its fuzzer runtime is not installed.

#include "core/history/tests/LzfseTestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Searches PATH in order and returns the first executable match, or an empty path if there is
// none. An empty PATH entry means the current directory, as in a shell.
fs::path findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs a program with its output in `log`; returns its exit status, or -1.
int run(const std::vector<std::string>& args, const fs::path& log) {
    // From here the parent and child both run this function; the child leaves it through execv or
    // _exit, so it never returns into the test runner.
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Truncating means that the log holds only the latest program's output, so a failure
        // message does not mix in earlier runs.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // execv needs a null-terminated array of non-const pointers. They point into args, which
        // outlives the call. The first entry must be a path, since execv does not search PATH.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    // Death by a signal has no exit status and also gives -1, so callers that test for 0 treat it
    // as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the last 4000 bytes, as the error or crash report normally comes at the end of a long log.
std::string tail(const fs::path& log) {
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

TEST(LzfseFuzz, DecoderSurvivesLibFuzzer) {
    const fs::path clang = findProgram("clang++");
    if (clang.empty()) GTEST_SKIP() << "clang++ is not installed";

    std::string pattern = (fs::temp_directory_path() / "lzfse-fuzz-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path log = dir / "log.txt";

    const fs::path probe = dir / "probe.cpp";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // compiler reads it.
    std::ofstream(probe) << "#include <cstddef>\n#include <cstdint>\n"
                            "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n";
    // Building an empty fuzz target first separates a missing runtime, which skips the test, from
    // a decoder that does not compile, which must fail it.
    if (run({clang, "-fsanitize=fuzzer", probe, "-o", dir / "probe"}, log) != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "clang++ cannot build fuzzers here (no fuzzer runtime)";
    }

    const fs::path source = CORVANE_SOURCE_DIR;
    std::vector<std::string> compile = {clang, "-std=c++20", "-O1", "-g", "-fsanitize=fuzzer,address,undefined",
                                        "-I" + source.string()};
    // Takes in each .cpp file directly in the folder, so a new decoder source there needs no
    // change here; subfolders are not searched.
    for (const auto& entry : fs::directory_iterator(source / "core/history/lzfse"))
        if (entry.path().extension() == ".cpp") compile.push_back(entry.path());
    compile.push_back(source / "core/history/tests/fuzz/LzfseDecodeFuzzer.cpp");
    compile.insert(compile.end(), {"-o", dir / "fuzzer"});
    ASSERT_EQ(run(compile, log), 0) << tail(log);

    // Each seed is the vector's raw length minus one in three bytes, then its stream.
    const fs::path seeds = dir / "seeds";
    const fs::path corpus = dir / "corpus";
    fs::create_directories(seeds);
    fs::create_directories(corpus);
    for (const std::string& name : lzfse_test::vectorNames()) {
        // Vectors must not be empty, or the subtraction would wrap around.
        const std::size_t n = lzfse_test::readVector(name + ".raw").size() - 1;
        const lzfse_test::Bytes stream = lzfse_test::readVector(name + ".lzfse");
        std::ofstream out(seeds / name, std::ios::binary);
        // The low byte goes first: a 4096-byte vector stores 4095, that is FF 0F 00. Storing the
        // length minus one lets three bytes reach 16777216.
        const char prefix[3] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF)};
        out.write(prefix, 3);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }

    // libFuzzer writes new inputs to the first folder and only reads the others, so corpus comes
    // before seeds. Joining dir with an empty name adds the trailing slash; without it the crash
    // files would land beside the folder, since the prefix is put straight in front of the file
    // name.
    const int status = run({dir / "fuzzer", "-max_total_time=20", "-rss_limit_mb=2048", "-seed=1",
                            "-artifact_prefix=" + (dir / "").string(), corpus, seeds},
                           log);
    EXPECT_EQ(status, 0) << "crash inputs are kept in " << dir << "\n" << tail(log);
    // Removed only on success, because after a crash the folder holds the input needed to
    // reproduce it.
    if (status == 0) fs::remove_all(dir);
}

} // namespace
} // namespace corvane
