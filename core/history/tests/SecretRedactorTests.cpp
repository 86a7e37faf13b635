#include "core/history/SecretRedactor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Feeds the pieces in order the way a recorder does: keeps what came back and
// masks the tail it already holds when asked to.
std::string redactPieces(SecretRedactor& redactor, const std::vector<std::string>& pieces) {
    std::string held;
    for (const std::string& piece : pieces) {
        Bytes bytes = bytesOf(piece);
        const std::int64_t back = redactor.redact(bytes);
        EXPECT_GE(back, 0);
        EXPECT_LE(static_cast<std::size_t>(back), held.size());
        const std::size_t n = std::min(held.size(), static_cast<std::size_t>(back));
        std::fill(held.end() - static_cast<std::ptrdiff_t>(n), held.end(), '*');
        held += textOf(bytes);
    }
    return held;
}

std::string redactWhole(const std::string& text) {
    SecretRedactor redactor;
    return redactPieces(redactor, {text});
}

// A synthetic body of `length` bytes of the class (never a real key).
std::string syntheticBody(SecretRedactor::BodyClass body, std::size_t length) {
    static const std::string token = "Xq7-Zp_3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0Vx";
    static const std::string alnum = "Xq7Zp3Lm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEu";
    static const std::string upperDigit = "XQ7ZP3LM9WK2RT5YB8NC4HD6JF1GS0VXEU";
    const std::string& source = body == SecretRedactor::BodyClass::token   ? token
                                : body == SecretRedactor::BodyClass::alnum ? alnum
                                                                           : upperDigit;
    std::string out;
    while (out.size() < length) out += source;
    out.resize(length);
    return out;
}

std::string stars(std::size_t n) { return std::string(n, '*'); }

TEST(SecretRedactorTest, EveryPatternAtItsMinimumAndOneShort) {
    for (const auto& pattern : SecretRedactor::patterns) {
        SCOPED_TRACE(std::string(pattern.prefix));
        const auto minimum = static_cast<std::size_t>(pattern.minimum);
        const std::string prefix(pattern.prefix);
        const std::string full = prefix + syntheticBody(pattern.body, minimum);
        const std::string shortOne = prefix + syntheticBody(pattern.body, minimum - 1);
        const std::string masked = prefix + stars(minimum);

        struct Case {
            std::string before;
            bool starts; // a token may start after `before`
        };
        const std::vector<Case> cases = {
            {"", true},       {" ", true},      {"KEY=", true},  {"\"", true},  {"'", true},
            {"\n", true},     {"x", false},     {"7", false},    {"-", false},  {"_", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE("before '" + c.before + "'");
            EXPECT_EQ(redactWhole(c.before + full + " end"), c.before + (c.starts ? masked : full) + " end");
            EXPECT_EQ(redactWhole(c.before + shortOne + " end"), c.before + shortOne + " end");
        }
    }
}

TEST(SecretRedactorTest, NoPrefixHidesALaterOne) {
    // Rows are tried in order: a prefix that begins a later, longer prefix
    // would take its tokens first.
    const auto& table = SecretRedactor::patterns;
    for (std::size_t a = 0; a < table.size(); ++a) {
        EXPECT_EQ(table[a].keep, 0);
        for (std::size_t b = a + 1; b < table.size(); ++b)
            EXPECT_FALSE(table[b].prefix.starts_with(table[a].prefix)) << table[b].prefix << " after " << table[a].prefix;
    }
}

TEST(SecretRedactorTest, RowsThatShareABeginning) {
    const std::string anthropic = "sk-ant-" + syntheticBody(SecretRedactor::BodyClass::token, 20);
    EXPECT_EQ(redactWhole("key " + anthropic + "\n"), "key sk-ant-" + stars(20) + "\n");

    const std::string project = "sk-proj-" + syntheticBody(SecretRedactor::BodyClass::token, 24);
    EXPECT_EQ(redactWhole("key " + project + "\n"), "key sk-proj-" + stars(24) + "\n");

    // Too short for the Anthropic row but long enough for the generic row.
    const std::string generic = "sk-ant-" + syntheticBody(SecretRedactor::BodyClass::alnum, 19) + "abcdef";
    EXPECT_EQ(redactWhole(generic.substr(0, 7 + 19) + "!"), generic.substr(0, 7 + 19) + "!");
    const std::string plain = "sk-" + syntheticBody(SecretRedactor::BodyClass::token, 32);
    EXPECT_EQ(redactWhole(plain + ";"), "sk-" + stars(32) + ";");
    const std::string antShort = "sk-ant-" + syntheticBody(SecretRedactor::BodyClass::alnum, 19) + "/" +
                                 syntheticBody(SecretRedactor::BodyClass::alnum, 40);
    // "sk-ant-" + 19 stops at "/": fits neither row 1 (19 < 20) nor row 3 (23 < 32).
    EXPECT_EQ(redactWhole(antShort), antShort);
}

TEST(SecretRedactorTest, BodyEndsAtTheFirstByteOutsideItsClass) {
    // A lower-case letter ends an AWS key body.
    EXPECT_EQ(redactWhole("id AKIA" + syntheticBody(SecretRedactor::BodyClass::upperDigit, 15) + "x" +
                          syntheticBody(SecretRedactor::BodyClass::upperDigit, 10)),
              "id AKIA" + syntheticBody(SecretRedactor::BodyClass::upperDigit, 15) + "x" +
                  syntheticBody(SecretRedactor::BodyClass::upperDigit, 10));
    EXPECT_EQ(redactWhole("id AKIA" + syntheticBody(SecretRedactor::BodyClass::upperDigit, 16) + "x end"),
              "id AKIA" + stars(16) + "x end");
    // Already masked bytes count as body, so a masked token stays masked.
    EXPECT_EQ(redactWhole("ghp_abcdefghij" + stars(26) + " x"), "ghp_" + stars(36) + " x");
}

TEST(SecretRedactorTest, GitHubClassicTokenWithThirtySixAndTwentyNineBodyBytes) {
    const std::string body36 = syntheticBody(SecretRedactor::BodyClass::alnum, 36);
    EXPECT_EQ(redactWhole("token ghp_" + body36 + "\n"), "token ghp_" + stars(36) + "\n");
    const std::string body29 = syntheticBody(SecretRedactor::BodyClass::alnum, 29);
    EXPECT_EQ(redactWhole("token ghp_" + body29 + "\n"), "token ghp_" + body29 + "\n");
}

TEST(SecretRedactorTest, EveryTokenSplitAtEveryPositionMatchesTheWholeResult) {
    for (const auto& pattern : SecretRedactor::patterns) {
        const std::string text = "export KEY=" + std::string(pattern.prefix) +
                                 syntheticBody(pattern.body, static_cast<std::size_t>(pattern.minimum) + 3) +
                                 " # set\n$ ";
        const std::string whole = redactWhole(text);
        ASSERT_NE(whole, text) << pattern.prefix;
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            SecretRedactor redactor;
            EXPECT_EQ(redactPieces(redactor, {text.substr(0, cut), text.substr(cut)}), whole)
                << pattern.prefix << " cut at " << cut;
        }
        // One byte at a time: the carry grows over many pieces.
        std::vector<std::string> single;
        for (char ch : text) single.emplace_back(1, ch);
        SecretRedactor redactor;
        EXPECT_EQ(redactPieces(redactor, single), whole) << pattern.prefix;
    }
}

// A key printed by a program that writes control and escaped characters
// as text, and a word that merely looks like one.
TEST(SecretRedactorTest, AKeyRightAfterAnEscapeWrittenAsTextIsFound) {
    const std::string github = "ghp_" + syntheticBody(SecretRedactor::BodyClass::alnum, 36);
    const std::string aws = "AKIA" + syntheticBody(SecretRedactor::BodyClass::upperDigit, 16);
    const std::string google = "AIza" + syntheticBody(SecretRedactor::BodyClass::token, 35);
    const std::string openai = "sk-" + syntheticBody(SecretRedactor::BodyClass::token, 32);
    const auto masked = [](const std::string& token, std::size_t prefix) {
        return token.substr(0, prefix) + stars(token.size() - prefix);
    };
    struct Case {
        const char* name;
        std::string before;
        std::string token;
        std::size_t prefix;
        std::string after;
    };
    const std::vector<Case> found = {
        {"cat -A: a tab as ^I, a line end as $", "aws_key^I", aws, 4, "$\n"},
        {"cat -T", "token^I", github, 4, "\n"},
        {"sed -n l", "token\\t", github, 4, "$\n"},
        {"sed -n l, octal", "key\\033[0m\\075", github, 4, "$\n"},
        {"Python repr", "'first line\\n", github, 4, "\\n'\n"},
        {"jq -R -s .", "\"# keys\\n", google, 4, "\\n\"\n"},
        {"a carriage return written out", "\"a\\r", openai, 3, "\\r\\n\"\n"},
        {"a JSON unicode escape", "{\"k\":\"\\u0022", github, 4, "\\u0022\"}\n"},
        {"a hex escape", "b'token\\x3d", github, 4, "'\n"},
        {"a URL-encoded log line", "GET /cb?next=%2Fhome%3Ftoken%3D", github, 4, " 302\n"},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.name);
        const std::string text = c.before + c.token + c.after;
        const std::string expected = c.before + masked(c.token, c.prefix) + c.after;
        EXPECT_EQ(redactWhole(text), expected);
        // Cut anywhere, the escape included: an escape cut short waits for the next piece.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            SecretRedactor redactor;
            EXPECT_EQ(redactPieces(redactor, {text.substr(0, cut), text.substr(cut)}), expected)
                << "cut at " << cut;
        }
        std::vector<std::string> single;
        for (const char ch : text)
            single.emplace_back(1, ch);
        SecretRedactor bytewise;
        EXPECT_EQ(redactPieces(bytewise, single), expected);
    }
    // A prefix inside a word stays a word, whatever stands before the word.
    for (const std::string& text : {"\\q" + github, "%zz" + github, "^i" + github, "x3d" + github,
                                    "u0022" + github, "task-runner n" + openai}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(redactWhole(text + " end"), text + " end");
    }
}

TEST(SecretRedactorTest, CarryAcrossPieces) {
    // Prefix and 10 body bytes first: nothing is masked yet, the redactor says
    // a secret may be open, and the next piece masks the 10 bytes after the fact.
    const std::string body = syntheticBody(SecretRedactor::BodyClass::alnum, 36);
    SecretRedactor redactor;
    Bytes first = bytesOf("ghp_" + body.substr(0, 10));
    EXPECT_EQ(redactor.redact(first), 0);
    EXPECT_EQ(textOf(first), "ghp_" + body.substr(0, 10));
    EXPECT_TRUE(redactor.mightBeInsideSecret());
    Bytes second = bytesOf(body.substr(10) + " ");
    EXPECT_EQ(redactor.redact(second), 10);
    EXPECT_EQ(textOf(second), stars(26) + " ");
    EXPECT_FALSE(redactor.mightBeInsideSecret());

    // The first two bytes of a prefix are carried without a possible secret;
    // completing the token masks only the new piece.
    SecretRedactor partial;
    Bytes gh = bytesOf("echo gh");
    EXPECT_EQ(partial.redact(gh), 0);
    EXPECT_FALSE(partial.mightBeInsideSecret());
    Bytes rest = bytesOf("p_" + body + "\n");
    EXPECT_EQ(partial.redact(rest), 0);
    EXPECT_EQ(textOf(rest), "p_" + stars(36) + "\n");

    // A body that is long enough at the end of a piece goes on being masked at
    // the start of the next one, with nothing to mask after the fact.
    SecretRedactor pending;
    Bytes head = bytesOf("x=ghp_" + body);
    EXPECT_EQ(pending.redact(head), 0);
    EXPECT_EQ(textOf(head), "x=ghp_" + stars(36));
    EXPECT_FALSE(pending.mightBeInsideSecret());
    Bytes tail = bytesOf("abc def");
    EXPECT_EQ(pending.redact(tail), 0);
    EXPECT_EQ(textOf(tail), "*** def");
}

TEST(SecretRedactorTest, CarryIsBoundedToNinetySixWordBytes) {
    // "ghp_" + 20 body bytes, then "-" ends the body: too short, and the run of
    // word bytes is carried only while it has at most 96 bytes.
    for (std::size_t run : {96u, 97u}) {
        std::string text = "x ghp_" + syntheticBody(SecretRedactor::BodyClass::alnum, 20) + "-";
        text += std::string(run - (text.size() - 2), 'b');
        SecretRedactor redactor;
        Bytes bytes = bytesOf(text);
        redactor.redact(bytes);
        EXPECT_EQ(redactor.mightBeInsideSecret(), run == 96) << run;
        EXPECT_EQ(textOf(bytes), text);
    }
}

const std::string keyBody = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\n"
                            "Zp3+Lm9/Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEu==\n";

// The lines of a key's body (synthetic): two full ones, one shorter, and a
// last one too short to be a key run on its own.
const std::vector<std::string> keyLines = {
    "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7Zq3Xp9Lm2Wk5R",
    "t8Yb4Nc6Hd1Jf0Gs7VxEuAaQ2wE9rT4yU6iO3pA5sD8fG1hJ0kL7zX4cV2bN9mQ1",
    "Wq3Er5Ty7Ui9+/Op2As4Df==",
    "Df9+Kq==",
};

std::string maskKeyBody(const std::string& body) {
    std::string out = body;
    for (char& ch : out)
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/' || ch == '=') ch = '*';
    return out;
}

// A text, and what it is once masked.
struct Redaction {
    const char* name;
    std::string input;
    std::string expected;
};

void expectRedactions(const std::vector<Redaction>& cases) {
    for (const Redaction& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redactWhole(c.input), c.expected);
    }
}

TEST(SecretRedactorTest, PrivateKeyBlocks) {
    const std::string begin = "-----BEGIN RSA PRIVATE KEY-----\n";
    const std::string end = "-----END RSA PRIVATE KEY-----\n";
    const std::string line = keyLines[0];
    const std::string masked = stars(line.size());
    const std::string pgpBegin = "-----BEGIN PGP PRIVATE KEY BLOCK-----\n";
    const std::string pgpEnd = "-----END PGP PRIVATE KEY BLOCK-----\n";
    const std::string armour = "Version: Keys 2.4\nComment: Ann <ann@example.org>\n\n";
    const std::vector<Redaction> cases = {
        {"plain block", "$ cat id\n" + begin + keyBody + end + "$ ",
         "$ cat id\n" + begin + maskKeyBody(keyBody) + end + "$ "},
        {"openssh label",
         "-----BEGIN OPENSSH PRIVATE KEY-----\n" + keyBody + "-----END OPENSSH PRIVATE KEY-----\n",
         "-----BEGIN OPENSSH PRIVATE KEY-----\n" + maskKeyBody(keyBody) +
             "-----END OPENSSH PRIVATE KEY-----\n"},
        {"openpgp secret key: armour headers stay, body and checksum are masked",
         pgpBegin + armour + keyLines[0] + "\n" + keyLines[1] + "\n" + keyLines[3] + "\n=Xq7Z\n" + pgpEnd,
         pgpBegin + armour + stars(keyLines[0].size()) + "\n" + stars(keyLines[1].size()) + "\n" +
             stars(keyLines[3].size()) + "\n*****\n" + pgpEnd},
        {"openpgp secret key without armour headers", pgpBegin + "\n" + keyBody + "=Xq7Z\n" + pgpEnd,
         pgpBegin + "\n" + maskKeyBody(keyBody) + "*****\n" + pgpEnd},
        {"openpgp public key is no private key", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n" + keyBody,
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n" + keyBody},
        {"colour escapes around and inside a line",
         begin + "\x1b[31m" + line.substr(0, 20) + "\x1b[1m" + line.substr(20) + "\x1b[0m\n" + end,
         begin + "\x1b[31m" + stars(20) + "\x1b[1m" + stars(line.size() - 20) + "\x1b[0m\n" + end},
        {"a dot inside a line", begin + line + "." + line + "\n", begin + masked + "." + masked + "\n"},
        {"UTF-8 inside a line", begin + line + "\xc3\xa9" + line + "\n",
         begin + masked + "\xc3\xa9" + masked + "\n"},
        {"public key is no private key", "-----BEGIN PUBLIC KEY-----\n" + keyBody,
         "-----BEGIN PUBLIC KEY-----\n" + keyBody},
        {"marker too far from the begin line",
         "-----BEGIN " + std::string(53, 'X') + " PRIVATE KEY-----\n" + keyBody,
         "-----BEGIN " + std::string(53, 'X') + " PRIVATE KEY-----\n" + keyBody},
        {"marker just within reach", "-----BEGIN " + std::string(52, 'X') + "PRIVATE KEY-----\n" + keyBody,
         "-----BEGIN " + std::string(52, 'X') + "PRIVATE KEY-----\n" + maskKeyBody(keyBody)},
        {"line feed before the marker", "-----BEGIN RSA\nPRIVATE KEY-----\n" + keyBody,
         "-----BEGIN RSA\nPRIVATE KEY-----\n" + keyBody},
        {"token after the end line",
         begin + keyBody + "-----END RSA PRIVATE KEY----- ghp_" +
             syntheticBody(SecretRedactor::BodyClass::alnum, 30) + "\n",
         begin + maskKeyBody(keyBody) + "-----END RSA PRIVATE KEY----- ghp_" + stars(30) + "\n"},
        {"a key on one line, its lines parted by blanks",
         "KEY=\"" + begin.substr(0, begin.size() - 1) + " " + line + " " + keyLines[3] + " " +
             end.substr(0, end.size() - 1) + "\"\n",
         "KEY=\"" + begin.substr(0, begin.size() - 1) + " " + masked + " " + stars(keyLines[3].size()) + " " +
             end.substr(0, end.size() - 1) + "\"\n"},
    };
    expectRedactions(cases);
}

TEST(SecretRedactorTest, PrivateKeyBlockEndsAfterItsByteLimit) {
    const std::string begin = "-----BEGIN EC PRIVATE KEY-----\n";
    std::string body;
    while (body.size() < 0x4000)
        body += keyLines[1] + "\n";
    SecretRedactor redactor;
    Bytes bytes = bytesOf(begin + body + "\nplain words");
    redactor.redact(bytes);
    EXPECT_FALSE(redactor.inPrivateKey());
    EXPECT_TRUE(textOf(bytes).ends_with("\nplain words"));
}

TEST(SecretRedactorTest, PrivateKeySplitAnywhereIsStillMasked) {
    for (const std::string label : {"RSA PRIVATE KEY", "PGP PRIVATE KEY BLOCK"}) {
        const std::string text = "$ cat key.pem\n-----BEGIN " + label + "-----\nVersion: 1\n\n" + keyBody +
                                 keyLines[3] + "\n=Xq7Z\n-----END " + label + "-----\n$ ";
        const std::string whole = redactWhole(text);
        ASSERT_NE(whole.find(maskKeyBody(keyBody) + stars(keyLines[3].size()) + "\n*****\n"),
                  std::string::npos)
            << whole;
        // Cut anywhere, the end line included: its hyphens wait for the next piece.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            SecretRedactor redactor;
            EXPECT_EQ(redactPieces(redactor, {text.substr(0, cut), text.substr(cut)}), whole)
                << "cut at " << cut;
            EXPECT_FALSE(redactor.mightBeInsideSecret());
        }
    }
}

// A key block with something around each of its lines: `lead` before the
// begin line (its prefix included), `prefix` before and `suffix` after each
// line of the block, `lineEnd` between the lines, `tail` after the end line.
// Masked, the body's lines become masks; what stands around them stays.
struct Framing {
    const char* name;
    std::string lead;
    std::string prefix;
    std::string lineEnd;
    std::string tail;
    std::string suffix = "";

    std::string text(bool masked) const {
        std::string out = lead + "-----BEGIN PRIVATE KEY-----" + suffix + lineEnd;
        for (const std::string& line : keyLines)
            out += prefix + (masked ? stars(line.size()) : line) + suffix + lineEnd;
        return out + prefix + "-----END PRIVATE KEY-----" + tail;
    }
};

const std::string accountTail =
    "\\n\",\r\n  \"client_email\": \"svc@demo-project.iam.gserviceaccount.com\",\r\n"
    "  \"client_id\": \"1234567890\"\r\n}\r\n$ ";

const std::vector<Framing>& framings() {
    static const std::vector<Framing> all = {
        {"json string, line breaks written as \\n",
         "$ cat account.json\r\n{\r\n  \"type\": \"service_account\",\r\n  \"private_key\": \"", "", "\\n",
         accountTail},
        {"json string with \\r\\n", "  \"private_key\": \"", "", "\\r\\n", "\\r\\n\",\r\n}\r\n"},
        {"json string inside a json string (\\\\n)", "{\"config\": \"{\\\"key\\\": \\\"", "", "\\\\n",
         "\\\\n\\\"}\"}\r\n"},
        {"mail reply, quoted with > ", "On Monday Ann wrote:\r\n> ", "> ", "\r\n", "\r\n> \r\n> Ann\r\n"},
        {"quoted twice, >> ", ">> ", ">> ", "\r\n", "\r\n>> Ann\r\n"},
        {"shell comment, # ", "# the deploy key\n# ", "# ", "\n", "\nexport DEPLOY=1\n"},
        {"line comment, // ", "// ", "// ", "\n", "\nint main() { return 0; }\n"},
        {"ini comment, ; ", "; ", "; ", "\n", "\n[section]\n"},
        {"block comment, * ", "/*\n * ", " * ", "\n", "\n */\n"},
        {"numbered with a rule, as a pager shows it", " 11 \xe2\x94\x82 ", " 12 \xe2\x94\x82 ", "\r\n",
         "\r\n 13 \xe2\x94\x82 \r\n"},
        {"string literals joined in code", "const char* key =\n    \"", "    \"", "\n",
         "\\n\";\nint after = 1;\n", "\\n\" +"},
        {"a grep with context", "keys/a.pem:", "keys/a.pem-", "\n", "\n--\nkeys/b.txt:plain words\n"},
        {"a table's cells", "| deploy | ", "|        | ", "\n", "\n| done   |\n", " |"},
    };
    return all;
}

TEST(SecretRedactorTest, AKeyBlockIsMaskedWhateverStandsAroundItsLines) {
    for (const Framing& framing : framings()) {
        SCOPED_TRACE(framing.name);
        EXPECT_EQ(redactWhole(framing.text(false)), framing.text(true));
    }
}

// The masks of `whole` and no letter or digit more: a piece that ends
// after the body's short last line, before its line ends, masks the frame's
// bytes between them with it (what is masked after the fact is the end of
// what came before).
::testing::AssertionResult maskedAsWhole(const std::string& pieces, const std::string& whole) {
    if (pieces.size() != whole.size()) return ::testing::AssertionFailure() << pieces;
    for (std::size_t k = 0; k < whole.size(); ++k) {
        const bool frameMasked = pieces[k] == '*' &&
                                 std::isalnum(static_cast<unsigned char>(whole[k])) == 0 && k > 0 &&
                                 pieces[k - 1] == '*';
        if (pieces[k] != whole[k] && !frameMasked)
            return ::testing::AssertionFailure() << "byte " << k << " of\n"
                                                 << pieces << "\nnot as in\n"
                                                 << whole;
    }
    return ::testing::AssertionSuccess();
}

TEST(SecretRedactorTest, AFramedKeyBlockSplitOverPiecesIsMaskedAsAWhole) {
    std::mt19937 random(55);
    for (const Framing& framing : framings()) {
        SCOPED_TRACE(framing.name);
        const std::string text = framing.text(false);
        const std::string expected = framing.text(true);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            SecretRedactor redactor;
            EXPECT_TRUE(
                maskedAsWhole(redactPieces(redactor, {text.substr(0, cut), text.substr(cut)}), expected))
                << "cut at " << cut;
        }
        // Many pieces: a byte at a time, and pieces of every few bytes.
        std::vector<std::string> single;
        for (char ch : text)
            single.emplace_back(1, ch);
        SecretRedactor bytewise;
        EXPECT_TRUE(maskedAsWhole(redactPieces(bytewise, single), expected));
        for (int round = 0; round < 20; ++round) {
            std::vector<std::string> pieces;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t len = 1 + random() % 12;
                pieces.push_back(text.substr(at, len));
                at += len;
            }
            SecretRedactor redactor;
            EXPECT_TRUE(maskedAsWhole(redactPieces(redactor, pieces), expected)) << "round " << round;
            EXPECT_FALSE(redactor.inPrivateKey());
        }
    }
}

TEST(SecretRedactorTest, WhereAKeyBlockEnds) {
    const std::string begin = "-----BEGIN PRIVATE KEY-----";
    const std::string line = keyLines[0];
    const std::string masked = stars(line.size());
    const std::string last = keyLines[3];
    const std::string token = "sk-proj-AbCdEf_Gh12-IjKlMnOpQr";
    const std::vector<Redaction> cases = {
        {"ordinary text after the end line stays",
         "> " + begin + "\r\n> " + line +
             "\r\n> -----END PRIVATE KEY----- ok\r\n> Thanks, see you at 10.\r\n",
         "> " + begin + "\r\n> " + masked +
             "\r\n> -----END PRIVATE KEY----- ok\r\n> Thanks, see you at 10.\r\n"},
        {"no end line: the first line that is no key's ends it, as it stands",
         begin + "\r\n" + line + "\r\n$ ls\r\nnotes.txt  report.pdf\r\n$ echo done\r\n",
         begin + "\r\n" + masked + "\r\n$ ls\r\nnotes.txt  report.pdf\r\n$ echo done\r\n"},
        {"a begin line named in a sentence",
         "Paste the key starting with " + begin + " into the box.\nThen press Save.\n",
         "Paste the key starting with " + begin + " into the box.\nThen press Save.\n"},
        {"a begin line named in code, then the work that follows",
         "src/a.py:12:    pem = \"-----BEGIN RSA PRIVATE KEY-----\"\n% find . -name \"*.py\"\n./x/y.py\n"
         "% echo build finished without errors\n",
         "src/a.py:12:    pem = \"-----BEGIN RSA PRIVATE KEY-----\"\n% find . -name \"*.py\"\n./x/y.py\n"
         "% echo build finished without errors\n"},
        {"paths right after a begin line",
         begin + "\n/usr/share/doc/AppArmorUtils/Copyright2\n/usr/share/doc/adduser/copyright\n",
         begin + "\n/usr/share/doc/AppArmorUtils/Copyright2\n/usr/share/doc/adduser/copyright\n"},
        {"a frame stays; a run where the key's run started is its short last line",
         begin + "\nREM " + line + "\nREM " + last + "\nwords here\n",
         begin + "\nREM " + masked + "\nREM " + stars(last.size()) + "\nwords here\n"},
        {"header lines before the body stay",
         begin + "\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,5F8A3C9E0B1D2F4A\n\n" + line + "\n",
         begin + "\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,5F8A3C9E0B1D2F4A\n\n" + masked + "\n"},
        {"blank lines and frames alone hold it open",
         begin + "\n\n 3 \xe2\x94\x82\n 4 \xe2\x94\x82 " + line + "\n",
         begin + "\n\n 3 \xe2\x94\x82\n 4 \xe2\x94\x82 " + masked + "\n"},
        {"the short last line a column further on, after a line number that grew",
         "a.pem:8:" + begin + "\na.pem:9:" + line + "\na.pem:10:" + last +
             "\na.pem:11:-----END PRIVATE KEY-----\n",
         "a.pem:8:" + begin + "\na.pem:9:" + masked + "\na.pem:10:" + stars(last.size()) +
             "\na.pem:11:-----END PRIVATE KEY-----\n"},
        {"a short run with words after it is no last line", begin + "\n" + line + "\nls -la /tmp\ntotal 48\n",
         begin + "\n" + masked + "\nls -la /tmp\ntotal 48\n"},
        {"one short last line only", begin + "\n" + line + "\nab\ncd\n",
         begin + "\n" + masked + "\n**\ncd\n"},
        {"a begin line inside an open block opens a block of its own",
         "a.pem:" + begin + "\na.pem-" + line + "\n--\nb.pem:" + begin + "\nb.pem-" + line + "\n",
         "a.pem:" + begin + "\na.pem-" + masked + "\n--\nb.pem:" + begin + "\nb.pem-" + masked + "\n"},
        {"escaped line breaks end lines too", begin + "\\nthe key\\nis elsewhere\",\n",
         begin + "\\nthe key\\nis elsewhere\",\n"},
        {"a tab written as \\t is a blank, other escaped letters are masked",
         begin + "\\n" + line + "\\u002b\\tx\\n", begin + "\\n" + masked + "\\*****\\t*\\n"},
        {"a token on the line that ends it", begin + "\n" + line + "\n% export T=" + token + "\n",
         begin + "\n" + masked + "\n% export T=sk-proj-" + stars(token.size() - 8) + "\n"},
        {"a token in the frame of a key's line", begin + "\nT=" + token + line + "\n",
         begin + "\nT=sk-proj-" + stars(token.size() - 8 + line.size()) + "\n"},
    };
    expectRedactions(cases);
}

// What a screen that shows a key's lines without their begin line asks of
// a single line, and those lines read as a block reads them.
TEST(SecretRedactorTest, LinesOnTheirOwnAsAKeyBlockReadsThem) {
    for (const std::string& line :
         {keyLines[0], "> " + keyLines[1], " 12 \xe2\x94\x82 " + keyLines[2], stars(64)})
        EXPECT_TRUE(SecretRedactor::isKeyLine(line)) << line;
    for (const std::string& line :
         {keyLines[3], std::string("/usr/share/doc/AppArmorUtils/Copyright2"),
          std::string("AbstractSingletonProxyFactoryBean"), std::string("def load():")})
        EXPECT_FALSE(SecretRedactor::isKeyLine(line)) << line;
    for (const std::string_view line :
         {"-----END RSA PRIVATE KEY-----", "> -----END PGP PRIVATE KEY BLOCK-----",
          "PEM_END = \"-----END PRIVATE KEY-----\""})
        EXPECT_TRUE(SecretRedactor::holdsKeyEndLine(line)) << line;
    for (const std::string_view line :
         {"-----END PUBLIC KEY-----", "-----END RSA\nPRIVATE KEY-----", "END PRIVATE KEY"})
        EXPECT_FALSE(SecretRedactor::holdsKeyEndLine(line)) << line;

    SecretRedactor block = SecretRedactor::insideKeyBlock();
    EXPECT_TRUE(block.inPrivateKey());
    Bytes lines =
        bytesOf("> " + keyLines[1] + "\n> " + keyLines[3] + "\n> =Xq7Z\n> -----END PRIVATE KEY-----\n$ ls\n");
    block.redact(lines);
    EXPECT_EQ(textOf(lines), "> " + stars(keyLines[1].size()) + "\n> " + stars(keyLines[3].size()) +
                                 "\n> *****\n> -----END PRIVATE KEY-----\n$ ls\n");
    EXPECT_FALSE(block.inPrivateKey());
}

// A screen is read again with its masks: the blocks it shows end where they
// ended the first time, or sooner, never later.
TEST(SecretRedactorTest, ReadingMaskedTextAgainMasksNothingMore) {
    for (const Framing& framing : framings()) {
        SCOPED_TRACE(framing.name);
        const std::string once = redactWhole(framing.text(false));
        EXPECT_EQ(redactWhole(once), once);
    }
    const std::string begin = "-----BEGIN PRIVATE KEY-----";
    for (const std::string& text : {begin + "\n" + keyLines[0] + "\nsee 12 more\nThen press Save.\n",
                                    begin + "\n 12 " + keyLines[2] + "\n 13 xy\nplain words\n"}) {
        const std::string once = redactWhole(text);
        EXPECT_EQ(redactWhole(once), once) << text;
    }
}

// A screen that is read again shows the masks made the last time: they go
// on being a secret's body, in every state a secret may be in.
TEST(SecretRedactorTest, MasksMadeAlreadyGoOnBeingTheBody) {
    const std::string body = syntheticBody(SecretRedactor::BodyClass::alnum, 36);
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a body that goes on",
         {"x ghp_" + body, "***" + body.substr(0, 4) + " y"},
         "x ghp_" + stars(43) + " y"},
        {"a body still too short",
         {"x ghp_" + stars(6), body.substr(0, 30) + " y"},
         "x ghp_" + stars(36) + " y"},
        {"a key block",
         {"-----BEGIN EC PRIVATE KEY-----\n**" + keyLines[1].substr(2) + "\n-----END EC PRIVATE KEY-----\n"},
         "-----BEGIN EC PRIVATE KEY-----\n" + stars(keyLines[1].size()) + "\n-----END EC PRIVATE KEY-----\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SecretRedactor redactor;
        EXPECT_EQ(redactPieces(redactor, c.pieces), c.expected);
    }
}

TEST(SecretRedactorTest, WhatItCarriesIsTold) {
    SecretRedactor redactor;
    EXPECT_TRUE(redactor.holdsNothing());
    Bytes bytes = bytesOf("export T=ghp_Xq7Zp");
    redactor.redact(bytes);
    EXPECT_TRUE(redactor.mightBeInsideSecret());
    EXPECT_EQ(redactor.carriedBytes(), 9u);
    EXPECT_EQ(redactor.carriedBody(), 5u); // the prefix stays visible
    EXPECT_FALSE(redactor.holdsNothing());
    bytes = bytesOf(" and on\n");
    redactor.redact(bytes);
    EXPECT_EQ(redactor.carriedBody(), 0u);
    EXPECT_TRUE(redactor.holdsNothing());

    // A key block's line not decided yet is carried whole, and its key run
    // masked after the fact once the line turns out to be a key's.
    SecretRedactor block;
    bytes = bytesOf("-----BEGIN PRIVATE KEY-----\n> " + keyLines[0].substr(0, 10));
    EXPECT_EQ(block.redact(bytes), 0);
    EXPECT_TRUE(block.mightBeInsideSecret());
    // The line so far, and what stood before it ("-----\n").
    EXPECT_EQ(block.carriedBytes(), 12u + 6u);
    EXPECT_EQ(block.carriedBody(), 0u);
    bytes = bytesOf(keyLines[0].substr(10) + "\n");
    EXPECT_EQ(block.redact(bytes), 10);
    EXPECT_EQ(textOf(bytes), stars(keyLines[0].size() - 10) + "\n");
    EXPECT_FALSE(block.mightBeInsideSecret());
    EXPECT_TRUE(block.inPrivateKey());
}

TEST(SecretRedactorTest, RedactingWholeTexts) {
    // Under 14 bytes a text is returned as it is, even its invalid bytes.
    EXPECT_EQ(SecretRedactor::redacting("sk-ant-\xff" "abcde"), "sk-ant-\xff" "abcde");
    EXPECT_EQ(SecretRedactor::redacting("sk-ant-\xff" "abcdef"), "sk-ant-\xEF\xBF\xBD" "abcdef");
    EXPECT_EQ(SecretRedactor::redacting(""), "");
    const std::string slack = "xoxb-" + syntheticBody(SecretRedactor::BodyClass::token, 10);
    EXPECT_EQ(SecretRedactor::redacting(slack), "xoxb-" + stars(10));
    // A token at the end of the text is masked; the fresh redactor's leftover
    // state goes away with it.
    EXPECT_EQ(SecretRedactor::redacting("über " + slack), "über xoxb-" + stars(10));
    // A key block's last line is decided where the text ends.
    EXPECT_EQ(SecretRedactor::redacting("-----BEGIN PRIVATE KEY----- " + keyLines[0]),
              "-----BEGIN PRIVATE KEY----- " + stars(keyLines[0].size()));
}

TEST(SecretRedactorTest, ArbitraryBytesOnlyEverBecomeMasks) {
    std::mt19937 random(20240611);
    const std::vector<std::string> seeds = {"ghp_", "sk-ant-", "AKIA", "-----BEGIN ", "PRIVATE KEY-----",
                                            "-----END ", "\x1b[", "\n", " ", "xoxb-", "hf_"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int parts = 1 + static_cast<int>(random() % 40);
        for (int p = 0; p < parts; ++p) {
            if (random() % 3 == 0) {
                text += seeds[random() % seeds.size()];
            } else {
                const int run = static_cast<int>(random() % 50);
                for (int k = 0; k < run; ++k) text += static_cast<char>(random() % 256);
            }
        }
        std::vector<std::string> pieces;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t len = 1 + random() % 40;
            pieces.push_back(text.substr(at, len));
            at += len;
        }
        SecretRedactor redactor;
        const std::string out = redactPieces(redactor, pieces);
        ASSERT_EQ(out.size(), text.size());
        for (std::size_t k = 0; k < out.size(); ++k)
            ASSERT_TRUE(out[k] == text[k] || out[k] == '*') << "round " << round << " byte " << k;
    }
}

} // namespace
} // namespace corvane
