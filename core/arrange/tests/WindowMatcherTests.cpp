#include "core/arrange/WindowMatcher.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

using WindowMatcher::match;

const char* const terminal = "com.apple.Terminal";
const char* const iterm = "com.googlecode.iterm2";

Uuid id(int n) {
    Uuid::Bytes b{};
    b[15] = static_cast<std::uint8_t>(n);
    return Uuid(b);
}

MatchTarget target(int n, std::string title, std::optional<Rect> frame = std::nullopt,
                   const char* bundle = terminal) {
    auto directory = WindowMatcher::directory(title);
    return MatchTarget{id(n), bundle, std::move(title), std::move(directory), frame};
}

MatchWindow window(std::uint32_t n, std::string title, Rect frame = Rect(0, 0, 100, 100),
                   const char* bundle = terminal) {
    return MatchWindow{n, bundle, std::move(title), frame};
}

TEST(WindowMatcher, Normalize) {
    struct Case {
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {"-zsh — 80×24", "zsh"},
        {"API Server | Logs", "api server logs"},
        {"120 × 40 vim", "vim"},
        {"vim 80 x 24", "vim"},
        {"80x24abc", "80x24abc"}, // no word boundary after the size
        {"a-b -c", "a-b c"},
        {"  foo\t·•  bar ", "foo bar"},
        {"x — y – z", "x y z"},
        {"ÄPFEL ΣΟΦΟΣ", "äpfel σοφοσ"}, // per-scalar mapping: no final sigma
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowMatcher::normalize(c.title), c.expected) << c.title;
}

TEST(WindowMatcher, Tokens) {
    using Set = std::set<std::string>;
    EXPECT_EQ(WindowMatcher::tokens("-zsh — 80×24"), Set{});
    EXPECT_EQ(WindowMatcher::tokens("a b ssh Terminal"), Set{});
    EXPECT_EQ(WindowMatcher::tokens("API server: logs/2"), (Set{"api", "logs", "server"}));
    EXPECT_EQ(WindowMatcher::tokens("my_app.v2 — x"), Set{"my_app.v2"});
    EXPECT_EQ(WindowMatcher::tokens("日本 語"), Set{"日本"});
    // Two characters although three scalars; both spellings are one token.
    EXPECT_EQ(WindowMatcher::tokens("e\u0301t cafe\u0301 café"), (Set{"café", "ét"}));
}

TEST(WindowMatcher, Similarity) {
    struct Case {
        const char* a;
        const char* b;
        double expected;
    };
    const Case cases[] = {
        {"-zsh — 80×24", "zsh", 1.0}, // equal once normalised, though without tokens
        {"", "", 1.0},
        {"zsh", "bash", 0}, // only noise words
        {"a b", "c d", 0},  // only single characters
        {"api server", "api server logs", 0.8},
        {"ab", "ab cd", 0.5}, // shorter than 3 characters: plain Jaccard
        {"foo bar", "bar baz", 1.0 / 3},
        {"aa bb cc dd", "aa bb cc dd ee", 0.8}, // contained: at least 0.8
        {"aa bb cc dd ee ff gg hh ii", "aa bb cc dd ee ff gg hh ii jj", 0.9},
        {"café", "cafe\u0301", 1.0},
        {"build", "Build — 80x24", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WindowMatcher::similarity(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(WindowMatcher, DirectoryFromTitle) {
    struct Case {
        const char* title;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"user@host: ~/src/Project", "project"},
        {"~", "~"},
        {"/", "~"},
        {"//", "~"},
        {"ssh: /var/log/", "log"},
        {"~/src/x (main)", "x"},
        {"cmd: ~/a:b", "a"},
        {"vim — ~/src/x", "x"},
        {"a|/tmp|b", "tmp"},
        {"~user", "~user"},
        {"~/Projects/ÄB — 80×24", "äb"},
        {"vim — notes.txt", "vim"},
        {"  -Vim\t — x", "vim"},
        {"Ünïcode — x", "ünïcode"},
        {"-zsh — 80×24", std::nullopt}, // a noise word once its dash is gone
        {"Terminal — x", std::nullopt},
        {"user@host — x", std::nullopt},
        {"two words — x", std::nullopt},
        {" \t — x", std::nullopt},
        {"plain title", std::nullopt},
        {"a—b", std::nullopt}, // no spaces around the dash
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowMatcher::directory(c.title), c.expected) << c.title;
}

TEST(WindowMatcher, SameApp) {
    EXPECT_TRUE(WindowMatcher::sameApp(terminal, terminal));
    EXPECT_TRUE(WindowMatcher::sameApp("com.example.x", "com.example.x"));
    EXPECT_TRUE(WindowMatcher::sameApp("dev.warp.Warp-Stable", "dev.warp.Warp"));
    EXPECT_FALSE(WindowMatcher::sameApp("dev.warp.Warp-Stable", terminal));
    EXPECT_FALSE(WindowMatcher::sameApp("com.example.x", "com.example.y"));
    EXPECT_FALSE(WindowMatcher::sameApp("com.example.x", terminal));
}

TEST(WindowMatcher, Score) {
    const auto warp = target(1, "deploy", std::nullopt, "dev.warp.Warp-Stable");
    EXPECT_EQ(WindowMatcher::score(warp, window(1, "deploy", {}, "dev.warp.Warp")), 1.0);
    EXPECT_EQ(WindowMatcher::score(warp, window(1, "deploy", {}, terminal)), std::nullopt);
    EXPECT_EQ(WindowMatcher::score(target(1, "deploy", std::nullopt, "com.example.a"),
                                   window(1, "deploy", {}, "com.example.b")),
              std::nullopt);

    // Equal directories, unrelated titles.
    const auto repo = target(2, "vim — ~/src/corvane");
    EXPECT_EQ(WindowMatcher::score(repo, window(2, "make test ~/work/Corvane")), 0.9);
    // The directory never lowers a better title match.
    EXPECT_EQ(WindowMatcher::score(repo, window(2, "vim — ~/src/corvane")), 1.0);

    // Closeness of the saved frame: centres 300 points apart.
    const auto placed = target(3, "alpha", Rect(0, 0, 100, 100));
    EXPECT_NEAR(*WindowMatcher::score(placed, window(3, "beta", Rect(300, 0, 100, 100))), 0.045, 1e-12);
    EXPECT_NEAR(*WindowMatcher::score(placed, window(3, "alpha", Rect(180, 240, 100, 100))), 1.045, 1e-12);
    EXPECT_EQ(*WindowMatcher::score(placed, window(3, "beta", Rect(0, 0, 100, 100))), 0.05);
    EXPECT_EQ(*WindowMatcher::score(placed, window(3, "beta", Rect(3000, 0, 100, 100))), 0);
    EXPECT_EQ(*WindowMatcher::score(placed, window(3, "beta", Rect(0, 9000, 100, 100))), 0);
}

TEST(WindowMatcher, GreedyMatchingAndTies) {
    // Equal scores for one target: the earlier window wins.
    EXPECT_EQ(match({target(1, "build")}, {window(10, "build"), window(11, "build")}, 0.5, false),
              (std::map<Uuid, std::uint32_t>{{id(1), 10}}));
    // Equal scores for one window: the earlier target wins.
    EXPECT_EQ(match({target(1, "build"), target(2, "build")}, {window(10, "build")}, 0.5, false),
              (std::map<Uuid, std::uint32_t>{{id(1), 10}}));
    // The best pair first, even when it belongs to a later target. Greedy:
    // target 1 loses its best window (0.8) and takes the next one (0.5).
    EXPECT_EQ(match({target(1, "api server"), target(2, "api server logs")},
                    {window(10, "api server logs"), window(11, "api x")}, 0.1, false),
              (std::map<Uuid, std::uint32_t>{{id(1), 11}, {id(2), 10}}));
    // Other applications never score.
    EXPECT_TRUE(match({target(1, "build")}, {window(10, "build", {}, iterm)}, 0, false).empty());
    // 0.4 for the titles plus 0.05 for the same place stays below 0.5.
    const auto t = target(1, "aa bb", Rect(0, 0, 100, 100));
    const auto w = window(10, "bb aa cc dd ee", Rect(0, 0, 100, 100));
    EXPECT_NEAR(*WindowMatcher::score(t, w), 0.45, 1e-12);
    EXPECT_TRUE(match({t}, {w}, 0.5, false).empty());
    EXPECT_EQ(match({t}, {w}, 0.45 - 1e-9, false).size(), 1u);
}

TEST(WindowMatcher, ExistingPairsStayWhileBothAreListed) {
    const std::vector<MatchTarget> targets{target(1, "build"), target(2, "logs")};
    // Kept although unrelated and of another application.
    EXPECT_EQ(match(targets, {window(10, "something else", {}, iterm), window(11, "logs")}, 0.5, false,
                    {{id(1), 10}}),
              (std::map<Uuid, std::uint32_t>{{id(1), 10}, {id(2), 11}}));
    // Its window is gone: the target competes again; an unknown target is dropped.
    EXPECT_EQ(
        match(targets, {window(11, "logs"), window(12, "build")}, 0.5, false, {{id(1), 10}, {id(9), 12}}),
        (std::map<Uuid, std::uint32_t>{{id(1), 12}, {id(2), 11}}));
    // An existing window is not given to anyone else.
    EXPECT_EQ(match(targets, {window(10, "logs")}, 0.5, false, {{id(1), 10}}),
              (std::map<Uuid, std::uint32_t>{{id(1), 10}}));
}

TEST(WindowMatcher, LeftoversFilledByPlace) {
    const std::vector<MatchTarget> targets{
        target(1, "build", Rect(0, 0, 500, 500)),
        target(2, "left", Rect(0, 0, 500, 500)),
        target(3, "right", Rect(1000, 0, 500, 500)),
        target(4, "no frame"),
    };
    const std::vector<MatchWindow> windows{
        window(10, "build", Rect(0, 0, 500, 500)),
        window(11, "mail", Rect(900, 50, 500, 500), iterm), // nearest to the right slot
        window(12, "notes", Rect(50, 50, 500, 500)),
        window(13, "spare", Rect(5000, 5000, 10, 10)),
    };
    EXPECT_EQ(match(targets, windows, 0.5, false), (std::map<Uuid, std::uint32_t>{{id(1), 10}}));
    EXPECT_EQ(match(targets, windows, 0.5, true),
              (std::map<Uuid, std::uint32_t>{{id(1), 10}, {id(2), 12}, {id(3), 11}}));
    // Nothing to fill with.
    EXPECT_EQ(match(targets, {windows[0]}, 0, true), (std::map<Uuid, std::uint32_t>{{id(1), 10}}));
    EXPECT_TRUE(match({}, windows, 0, true).empty());
}

} // namespace
} // namespace corvane
