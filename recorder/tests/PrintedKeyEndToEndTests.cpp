#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/base/Files.hpp"
#include "recorder/tests/RecordedZsh.hpp"

// Keys as programs print them, recorded by the real program in a real zsh:
// after an escape written as text, in an OpenPGP armour, and shown from
// their end line up (the final screen a terminal multiplexer draws); and
// the ordinary work that follows a begin line named in code, stored as it
// was shown.

namespace corvane {
namespace {

using testing::Terminal;
using testing::TestSecret;
using testing::ZshRecorderTest;

// Runs a command and waits for the prompt after its output.
void run(Terminal& terminal, const std::string& command) {
    terminal.forget();
    terminal.type(command + "\r");
    ASSERT_TRUE(terminal.waitFor([](const std::string& shown) {
        return shown.find('\n') != std::string::npos && testing::atPrompt(shown);
    })) << terminal.shown();
}

// The lines of a key's body (synthetic), `length` characters each.
std::vector<std::string> keyLines(int count, int length, unsigned seed) {
    const std::string characters = "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
    std::minstd_rand random(seed);
    std::vector<std::string> lines(static_cast<std::size_t>(count));
    for (std::string& line : lines)
        for (int c = 0; c < length; ++c)
            line += characters[random() % characters.size()];
    return lines;
}

std::string storedLines(HistoryDatabase& db, std::int64_t session) {
    std::string all;
    for (const HistoryLine& line : db.lines(session))
        all += line.text + "\n";
    return all;
}

// Keys printed by programs that write a tab, a line break or an escaped
// character as text right before them: `cat -A`, `sed -n l`, Python's
// repr, a URL-encoded log line.
TEST_F(ZshRecorderTest, AKeyRightAfterAnEscapeWrittenAsTextIsStoredNowhereInClear) {
    const TestSecret& aws = testing::testSecrets()[2];
    const TestSecret& github = testing::testSecrets()[1];
    const TestSecret& anthropic = testing::testSecrets()[0];
    const TestSecret& google = testing::shortestSecrets()[1];
    writeFileAtomically(folder / "aws.tsv", "aws_key\t" + aws.text + "\n");
    writeFileAtomically(folder / "repo.tsv", "token\t" + github.text + "\n");
    writeFileAtomically(folder / "notes.txt", "first line\n" + anthropic.text + "\n");
    writeFileAtomically(folder / "access.log", "GET /cb?next=%2Fhome%3Ftoken%3D" + google.text + " 302\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    run(terminal, "cat -A aws.tsv");
    run(terminal, "sed -n l repo.tsv");
    run(terminal, "python3 -c 'print(repr(open(\"notes.txt\").read()))'");
    run(terminal, "cat access.log");
    exitZsh(terminal, pid);
    for (const TestSecret* secret : {&aws, &github, &anthropic, &google}) {
        SCOPED_TRACE(secret->name);
        expectNothingOf(*secret, 80, 24);
    }
    HistoryDatabase db(database(), true);
    const std::string all = storedLines(db, onlySession(db).id);
    for (const std::string& shown : {std::string("aws_key^IAKIA****"), std::string("token\\tghp_****"),
                                     std::string("'first line\\nsk-ant-****"), std::string("%3DAIza****")})
        EXPECT_NE(all.find(shown), std::string::npos) << shown << "\nin\n" << all;
}

// A search through code that names a begin line, then the work that
// follows: nothing of it is masked, and all of it is found by search.
TEST_F(ZshRecorderTest, WorkAfterABeginLineNamedInCodeIsStoredAsItWasShown) {
    std::filesystem::create_directories(folder / "src/x");
    writeFileAtomically(folder / "src/a.py", "def load():\n    pem = \"-----BEGIN RSA PRIVATE KEY-----\"\n");
    writeFileAtomically(folder / "src/x/y.py", "print('hello')\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    run(terminal, "grep -rn \"PRIVATE KEY\" src");
    run(terminal, "find . -name \"*.py\" | sort");
    run(terminal, "echo build finished without errors");
    exitZsh(terminal, pid);
    HistoryDatabase db(database(), true);
    const std::string all = storedLines(db, onlySession(db).id);
    for (const std::string shown : {"src/a.py:2:    pem = \"-----BEGIN RSA PRIVATE KEY-----\"\n",
                                    " find . -name \"*.py\" | sort\n", "./src/a.py\n./src/x/y.py\n",
                                    " echo build finished without errors\nbuild finished without errors\n"})
        EXPECT_NE(all.find(shown), std::string::npos) << shown << "\nin\n" << all;
    EXPECT_FALSE(db.search("finished", std::nullopt, 10).empty());
}

// An OpenPGP secret key printed whole: its armour's header stays, its body
// and checksum are masked.
TEST_F(ZshRecorderTest, AnOpenPgpSecretKeyIsStoredNowhereInClear) {
    std::vector<std::string> body = keyLines(10, 64, 8);
    body.push_back(keyLines(1, 12, 9).front());
    std::string armour = "-----BEGIN PGP PRIVATE KEY BLOCK-----\nComment: deploy key\n\n";
    for (const std::string& line : body)
        armour += line + "\n";
    writeFileAtomically(folder / "key.asc", armour + "=Xq7Z\n-----END PGP PRIVATE KEY BLOCK-----\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    run(terminal, "cat key.asc");
    exitZsh(terminal, pid);
    for (const std::string& line : body) {
        SCOPED_TRACE(line);
        expectNothingOf({"private key", line, 0}, 80, 24, false);
    }
    HistoryDatabase db(database(), true);
    const std::string all = storedLines(db, onlySession(db).id);
    const std::string expected =
        "-----BEGIN PGP PRIVATE KEY BLOCK-----\nComment: deploy key\n\n" + std::string(64, '*') + "\n";
    EXPECT_NE(all.find(expected), std::string::npos) << all;
    EXPECT_NE(all.find("************\n*****\n-----END PGP PRIVATE KEY BLOCK-----\n"), std::string::npos)
        << all;
}

// The end of a private key's file drawn as a terminal multiplexer draws
// its final screen after `cat`: each row where it goes, on the alternate
// screen, the begin line long gone above it.
TEST_F(ZshRecorderTest, APrivateKeyShownFromItsEndLineUpIsStoredNowhereInClear) {
    std::vector<std::string> body = keyLines(25, 64, 28);
    body.push_back(keyLines(1, 20, 29).front());
    std::string pem = "-----BEGIN RSA PRIVATE KEY-----\n";
    for (const std::string& line : body)
        pem += line + "\n";
    writeFileAtomically(folder / "id_rsa", pem + "-----END RSA PRIVATE KEY-----\n");
    writeFileAtomically(folder / "draw.py",
                        "import sys, time\n"
                        "rows = open('id_rsa').read().splitlines()[-22:]\n"
                        "out = '\\x1b[?1049h\\x1b[H\\x1b[2J'\n"
                        "out += ''.join('\\x1b[%d;1H%s' % (k + 1, row) for k, row in enumerate(rows))\n"
                        "sys.stdout.write(out + '\\x1b[24;1H[0] 0:zsh*\\x1b[23;1H')\n"
                        "sys.stdout.flush()\n"
                        "time.sleep(1.5)\n"
                        "sys.stdout.write('\\x1b[?1049l')\n");
    Terminal terminal(80, 24);
    const pid_t pid = startZsh(terminal);
    run(terminal, "python3 draw.py");
    exitZsh(terminal, pid);
    // The last 21 lines of the body were shown.
    for (std::size_t k = body.size() - 21; k < body.size(); ++k) {
        SCOPED_TRACE(body[k]);
        expectNothingOf({"private key", body[k], 0}, 80, 24, false);
    }
    HistoryDatabase db(database(), true);
    EXPECT_NE(storedLines(db, onlySession(db).id).find("-----END RSA PRIVATE KEY-----"), std::string::npos);
}

} // namespace
} // namespace corvane
