#include "recorder/KnownSecrets.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Kind = KnownSecrets::Kind;

const std::string body = "Zq7Xp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAa";
const std::string keyLine = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7Vq3Jd9xLm2Tp8";

// What each text reads as once a memory that learned the secrets masks it.
TEST(KnownSecrets, MasksEveryRunOfEightCharactersOrMoreOfASecretItLearnedAndNothingElse) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Kind>> learned;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a body shown without its prefix", {{body, Kind::tokenBody}}, "\"_" + body + "\",",
         "\"_" + std::string(body.size(), '*') + "\","},
        {"eight characters of it inside a word", {{body, Kind::tokenBody}}, "ab" + body.substr(9, 8) + "cd",
         "ab********cd"},
        {"seven characters of it", {{body, Kind::tokenBody}}, "ab" + body.substr(9, 7) + "cd",
         "ab" + body.substr(9, 7) + "cd"},
        {"its end, then other text", {{body, Kind::tokenBody}}, body.substr(20) + " done",
         std::string(16, '*') + " done"},
        {"a line of a private key", {{keyLine, Kind::keyBlockRun}}, "| " + keyLine.substr(30) + " |",
         "| " + std::string(keyLine.size() - 30, '*') + " |"},
        {"words a key block masked",
         {{"ENCRYPTED", Kind::keyBlockRun}, {"BuildFinishedSuccessfully", Kind::keyBlockRun}},
         "ENCRYPTED BuildFinishedSuccessfully", "ENCRYPTED BuildFinishedSuccessfully"},
        {"a key block's short last line", {{"Kx8Pq2Lm9Wz=", Kind::keyBlockRun}}, "Kx8Pq2Lm9Wz=",
         "Kx8Pq2Lm9Wz="},
        {"a body of few characters", {{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", Kind::tokenBody}}, "aaaaaaaaaaaa",
         "aaaaaaaaaaaa"},
        {"a body of words and numbers", {{"notarealtoken12345678901234567", Kind::tokenBody}},
         "notarealtoken 12345678901234567", "notarealtoken 12345678901234567"},
        {"a body that reads as a name, and one in capitals",
         {{"hub_download_model_weights", Kind::tokenBody}, {"EXAMPLE_KEY_FOR_THE_DOCS", Kind::tokenBody}},
         "hub_download_model_weights(EXAMPLE_KEY_FOR_THE_DOCS)", "hub_download_model_weights(EXAMPLE_KEY_FOR_THE_DOCS)"},
        {"nothing learned", {}, body, body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnownSecrets known;
        for (const auto& [secret, kind] : c.learned) known.learn(secret, kind);
        std::string text = c.text;
        known.mask(text);
        EXPECT_EQ(text, c.expected);
    }
}

// A text read in pieces (the rows of a line wrapped at the margin): a run
// that begins at the end of one piece is found with the next one.
TEST(KnownSecrets, FindsARunThatGoesOnFromOneTextIntoTheNext) {
    KnownSecrets known;
    known.learn(body, Kind::tokenBody);
    KnownSecrets::Window window;
    std::vector<KnownSecrets::Run> runs;
    EXPECT_EQ(known.find("=" + body.substr(0, 5), window, runs), 0u);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(known.find(body.substr(5) + " ok", window, runs), 5u);
    EXPECT_EQ(runs, (std::vector<KnownSecrets::Run>{{0, body.size() - 5}}));
    // A break between them: nothing carries over.
    runs.clear();
    window.reset();
    EXPECT_EQ(known.find(body.substr(5, 4), window, runs), 0u);
    EXPECT_TRUE(runs.empty());
}

// Wherever a part of a secret stands in a long text, and whatever stands
// right before and after it, that part is masked, and only that.
TEST(KnownSecrets, MasksAPartOfASecretWhereverItStandsInALongText) {
    KnownSecrets known;
    known.learn(body, Kind::tokenBody);
    const std::string part = body.substr(3, 20);
    for (std::size_t offset = 0; offset < 140; ++offset) {
        for (const char around : {'x', ' '}) {
            SCOPED_TRACE(std::to_string(offset) + " '" + around + "'");
            std::string text = std::string(offset, around) + part + std::string(9, around);
            known.mask(text);
            EXPECT_EQ(text, std::string(offset, around) + std::string(part.size(), '*') + std::string(9, around));
        }
    }
}

// A capture learns what follows a token's prefix as a body, a run of a key
// block only when it reads as a line of base64, and a gap ends a secret.
TEST(KnownSecrets, ACaptureLearnsEachSecretAsItWasMasked) {
    KnownSecrets known;
    KnownSecrets::Capture capture;
    const auto masked = [&](std::uint64_t from, const std::string& text, char before) {
        for (std::size_t k = 0; k < text.size(); ++k)
            capture.masked(from + k, text[k], k == 0 ? before : text[k - 1], known);
    };
    masked(10, body.substr(0, 20), '_');
    masked(30, body.substr(20), '_');
    masked(100, "Proc", '\n');
    masked(105, "ENCRYPTEDBUTSOMELONGER", ',');
    capture.end(known);
    std::string text = body + " Proc ENCRYPTEDBUTSOMELONGER";
    known.mask(text);
    EXPECT_EQ(text, std::string(body.size(), '*') + " Proc ENCRYPTEDBUTSOMELONGER");

    // A run after something other than a prefix: a key's line.
    masked(200, keyLine, '\n');
    capture.end(known);
    std::string line = keyLine;
    known.mask(line);
    EXPECT_EQ(line, std::string(keyLine.size(), '*'));
}

// The memory is bounded: the oldest secrets give way to the latest.
TEST(KnownSecrets, ForgetsTheOldestSecretsBeyondItsBound) {
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::minstd_rand random(3);
    std::string last;
    KnownSecrets known;
    known.learn(body, Kind::tokenBody);
    for (int n = 0; n < 1000; ++n) {
        last.clear();
        for (int k = 0; k < 40; ++k) last += characters[random() % characters.size()];
        known.learn(last, Kind::tokenBody);
    }
    EXPECT_LE(known.size(), KnownSecrets::mostPieces);
    std::string first = body;
    known.mask(first);
    EXPECT_EQ(first, body);
    known.mask(last);
    EXPECT_EQ(last, std::string(40, '*'));
}

} // namespace
} // namespace corvane
