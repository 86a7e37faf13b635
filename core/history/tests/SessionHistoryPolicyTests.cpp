/*
 * Pins down the rules that turn an executable and its arguments into a program name, recognise
 * known agents, and limit history by age and size. The calls take their input as arguments, down
 * to the current time, so the tests need no files, processes or clock. The name tests also tie two
 * functions together: namedByArguments must agree with what programName does.
 */
#include "core/history/SessionHistoryPolicy.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace Policy = SessionHistoryPolicy;

TEST(SessionHistoryPolicyTest, ProgramNames) {
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    // No value means the program gets no name, as for shells and wrappers. For an interpreter,
    // options are skipped and the script's extension is dropped; a generic name gives way to its
    // folder, so `index.cjs` in a folder `bin` gives `bin`.
    const Case cases[] = {
        {"/usr/bin/vim", {"vim", "notes.txt"}, "vim"},
        {"/bin/zsh", {"-zsh"}, std::nullopt},
        {"/usr/bin/env", {"env", "node", "x.js"}, std::nullopt},
        {"/usr/bin/sudo", {"sudo", "vim"}, std::nullopt},
        {"/opt/Corvane/Helpers/corvane-rec", {"corvane-rec", "record"}, std::nullopt},
        {"", {"vim"}, std::nullopt},
        // Versioned executables are named by argument zero.
        {"/home/bob/.local/share/claude/versions/2.1.3", {"claude"}, "claude"},
        {"/home/bob/.local/share/claude/versions/2.1.3", {}, "2.1.3"},
        {"/home/bob/.local/share/claude/versions/2.1.3", {""}, "2.1.3"},
        {"/opt/tool/\xd9\xa3.0", {"/usr/local/bin/tool"}, "tool"}, // an Arabic-Indic digit is numeric too
        // Interpreters are named by their script.
        {"/usr/bin/node", {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}, "claude"},
        {"/usr/bin/node", {"node", "--inspect", "server.mjs"}, "server"},
        {"/usr/bin/node", {"node", "--inspect"}, "node"},
        {"/usr/bin/node", {"node"}, "node"},
        {"/usr/bin/node", {"node", "cli.js"}, "cli"}, // a generic name without a folder stays
        {"/usr/bin/node", {"node", "/usr/lib/codex/bin/index.cjs"}, "bin"},
        {"/usr/bin/node", {"node", "tool.ts.js"}, "tool"},
        {"/usr/local/bin/python3.12", {"python3.12", "-u", "manage.py"}, "manage"},
        {"/usr/local/bin/python3.12", {"python3.12"}, "python3.12"},
        {"/usr/bin/ruby", {"ruby", "/srv/app/main.rb"}, "main.rb"},
        {"/usr/bin/npx", {"npx", "aider"}, "aider"},
        {"/usr/bin/node", {"node", "/usr/bin/zsh"}, std::nullopt}, // the script is a shell
        {"/usr/local/bin/claude-code", {"claude-code"}, "claude"},
        {"/usr/local/bin/Claude", {"Claude"}, "Claude"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Policy::programName(c.executable, c.arguments), c.expected)
            << c.executable << " " << (c.arguments.empty() ? "" : c.arguments.back());
        // Where the arguments are said not to count, they do not.
        if (!Policy::namedByArguments(c.executable)) {
            // A false answer from namedByArguments promises that the name is the same without
            // arguments: `/usr/bin/vim` must give `vim` here too. A new rule that reads the
            // arguments has to extend namedByArguments, or this fails.
            EXPECT_EQ(Policy::programName(c.executable, {}), c.expected) << c.executable;
        }
    }
    EXPECT_TRUE(Policy::namedByArguments("/usr/bin/node"));
    EXPECT_TRUE(Policy::namedByArguments("/home/bob/.local/share/claude/versions/2.1.3"));
    EXPECT_FALSE(Policy::namedByArguments("/bin/zsh"));
}

TEST(SessionHistoryPolicyTest, Agents) {
    // Stops the test here if the lookup fails, because the next line dereferences the result.
    ASSERT_TRUE(Policy::agent("claude-code"));
    EXPECT_EQ(Policy::agent("claude-code")->title, "Claude Code");
    EXPECT_EQ(Policy::agent("claude")->id, "claude");
    // The lookup is by exact case.
    EXPECT_EQ(Policy::agent("Claude"), std::nullopt);
    EXPECT_EQ(Policy::agent("cursor-agent")->title, "Cursor Agent");
    // These counts change with each entry added to or taken from the tables.
    EXPECT_EQ(Policy::agents().size(), 9u);
    EXPECT_EQ(Policy::ignoredPrograms().size(), 12u);
    EXPECT_EQ(Policy::interpreters().size(), 7u);
}

TEST(SessionHistoryPolicyTest, RetentionAndSizeLimits) {
    using Policy::Retention;
    using Policy::SizeLimit;
    // Only the listed periods convert; a number of days in between is refused, not rounded.
    EXPECT_EQ(Retention::fromRawValue(14), std::nullopt);
    EXPECT_EQ(Retention::fromRawValue(90), Retention::quarter);
    std::vector<std::string> titles;
    for (auto retention : Retention::allCases())
        titles.push_back(retention.title());
    EXPECT_EQ(titles, (std::vector<std::string>{"1 week", "1 month", "3 months", "1 year", "Forever"}));
    Date now{800000000.5};
    EXPECT_EQ(Retention::forever.cutoff(now), std::nullopt);
    // A week is 604,800 seconds, so the cutoff is 799395200.5: the half second is kept.
    EXPECT_EQ(Retention::week.cutoff(now), Date{800000000.5 - 7 * 86400});
    EXPECT_EQ(Retention::year.cutoff(now), Date{800000000.5 - 365 * 86400});

    EXPECT_EQ(SizeLimit::fromRawValue(2000), SizeLimit::gb2);
    // Sizes are decimal: 2000 stands for 2 GB, and 2048 matches no case.
    EXPECT_EQ(SizeLimit::fromRawValue(2048), std::nullopt);
    EXPECT_EQ(SizeLimit::gb5.bytes(), 5000000000);
    EXPECT_EQ(SizeLimit::mb500.bytes(), 500000000);
    // The vector is reused; without clearing, the retention titles would still stand in front.
    titles.clear();
    for (auto limit : SizeLimit::allCases())
        titles.push_back(limit.title());
    EXPECT_EQ(titles, (std::vector<std::string>{"500 MB", "1 GB", "2 GB", "5 GB", "10 GB"}));
}

} // namespace
} // namespace corvane
