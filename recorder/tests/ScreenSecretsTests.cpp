#include "recorder/ScreenSecrets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/history/TranscriptAssembler.hpp"
#include "recorder/TranscriptProcessor.hpp"
#include "recorder/tests/SecretLeaks.hpp"

namespace corvane {
namespace {

using testing::TestSecret;

// Output through a transcript processor as the history writer keeps it:
// every byte kept, with the masks the processor hands back applied.
class Kept {
public:
    Kept(int cols, int rows, EmulatorScreen::Secrets secrets = EmulatorScreen::Secrets::masked)
        : processor(cols, rows, EmulatorScreen::Guard::on, secrets) {}

    // The output, in pieces of `piece` bytes (0: each text as it comes).
    void show(const std::vector<std::string>& output, std::size_t piece = 0) {
        for (const std::string& text : output)
            for (std::size_t at = 0; at < text.size(); at += piece == 0 ? text.size() : piece)
                take(text.substr(at, piece == 0 ? text.size() : piece));
    }
    void finish() {
        for (auto& line : processor.assembler.finish(processor.screen)) lines.push_back(std::move(line.text));
    }
    std::string allLines() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }

    TranscriptProcessor processor;
    std::string raw;
    std::vector<std::string> lines;

private:
    void take(const std::string& text) {
        std::vector<std::uint8_t> chunk(text.begin(), text.end());
        for (auto& line : processor.consume(chunk, 0)) lines.push_back(std::move(line.text));
        const std::size_t late = std::min(static_cast<std::size_t>(processor.lastRetroactiveMask), raw.size());
        std::fill(raw.end() - static_cast<std::ptrdiff_t>(late), raw.end(), '*');
        for (const EmulatorScreen::MaskedByte& mask : processor.earlierMasks)
            if (raw[mask.offset] == static_cast<char>(mask.byte)) raw[mask.offset] = '*';
        raw.append(chunk.begin(), chunk.end());
    }
};

// What zsh's line editor writes as keys are typed one at a time after the
// prompt: each key, and at the right margin a space and a return that take
// the cursor to the next row, which it then clears.
std::vector<std::string> typed(int cols, const std::string& prompt, const std::string& line, int promptWidth = -1) {
    std::vector<std::string> output{prompt};
    int col = promptWidth < 0 ? static_cast<int>(prompt.size()) : promptWidth;
    for (const char c : line) {
        std::string echo(1, c);
        if (++col == cols) {
            echo += " \r\x1b[K";
            col = 0;
        }
        output.push_back(echo);
    }
    output.push_back("\r\r\n");
    return output;
}

// What zsh's line editor writes for a whole line that came at once (typed
// ahead of it, pasted with bracketed paste off, written by a script): the
// line, and at the right margin a space and a return that take the cursor
// to the next row, which it clears, then that row's first character, a
// return, and the row again from that character on.
std::vector<std::string> entered(int cols, const std::string& prompt, const std::string& line) {
    std::string out = prompt;
    int col = static_cast<int>(prompt.size());
    for (const char c : line) {
        if (col == cols) {
            out += std::string(" \r\x1b[K") + c + "\r";
            col = 0;
        }
        out += c;
        ++col;
    }
    return {out + "\r\r\n"};
}

// An echo of the key that puts the margin three characters into its body.
std::string echoAcrossTheMargin(int cols, const TestSecret& s) {
    return "echo " + std::string(static_cast<std::size_t>(cols) - 11 - s.visible, '.') + " " + s.text;
}

// What zsh writes for a bracketed paste: the text highlighted (the
// attribute again at each margin), then, from the start of the pasted text,
// each character again with the attribute turned off in front of it.
std::vector<std::string> pasted(int cols, const std::string& prompt, const std::string& text) {
    std::string first = prompt + "\x1b[7m";
    int col = static_cast<int>(prompt.size());
    int rowsDown = 0;
    for (const char c : text) {
        if (col == cols) {
            first += "\x1b[7m";
            col = 0;
            ++rowsDown;
        }
        first += c;
        ++col;
    }
    first += "\x1b[27m\x1b[K";
    if (rowsDown > 0) first += "\x1b[" + std::to_string(rowsDown) + "A";
    first += "\r\x1b[" + std::to_string(prompt.size()) + "C";
    std::string again;
    for (const char c : text) again += std::string("\x1b[27m") + c;
    return {first, again, "\r\r\n"};
}

// A program that breaks its lines at the terminal's width itself.
std::vector<std::string> brokenAtWidth(int cols, const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(cols))
        out += text.substr(at, static_cast<std::size_t>(cols)) + "\r\n";
    return {out};
}

// Each character in a colour of its own, lines that leave a small screen
// before it is read again.
std::vector<std::string> rainbow(const std::string& text) {
    std::string out;
    for (int k = 0; k < 30; ++k) out += "filler line " + std::to_string(k) + "\r\n";
    int colour = 0;
    for (const char c : text) out += "\x1b[38;5;" + std::to_string(16 + colour++ % 200) + "m" + c;
    out += "\x1b[0m\r\n";
    for (int k = 0; k < 30; ++k) out += "more filler " + std::to_string(k) + "\r\n";
    return {out};
}

// Each character in a colour of its own: nothing in the bytes reads as a token.
std::string coloured(const std::string& text) {
    std::string out;
    int colour = 0;
    for (const char c : text) out += "\x1b[38;5;" + std::to_string(16 + colour++ % 200) + "m" + c;
    return out + "\x1b[0m";
}

struct Shape {
    const char* name;
    int cols;
    int rows;
    std::vector<std::string> (*output)(int cols, const TestSecret& secret);
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all{
        {"typed at 80 columns", 80, 24,
         [](int cols, const TestSecret& s) { return typed(cols, "% ", "export API_KEY_FOR_THE_SERVICE=" + s.text); }},
        {"typed at 100 columns", 100, 24,
         [](int cols, const TestSecret& s) { return typed(cols, "% ", "echo \"token: " + s.text + "\""); }},
        {"typed where the prefix meets the margin", 40, 6,
         [](int cols, const TestSecret& s) {
             return typed(cols, "% ", std::string(static_cast<std::size_t>(cols) - 5, 'x') + " " + s.text);
         }},
        {"typed on a full screen", 60, 3,
         [](int cols, const TestSecret& s) {
             std::vector<std::string> out{"a\r\nb\r\nc\r\n"};
             for (std::string& text : typed(cols, "% ", "export K=" + s.text)) out.push_back(std::move(text));
             return out;
         }},
        {"pasted at 80 columns", 80, 24,
         [](int cols, const TestSecret& s) { return pasted(cols, "% ", "export API_KEY_FOR_THE_SERVICE=" + s.text); }},
        {"pasted at 250 columns", 250, 24,
         [](int cols, const TestSecret& s) { return pasted(cols, "% ", "export K=" + s.text); }},
        {"broken at the width by a program", 80, 24,
         [](int cols, const TestSecret& s) {
             return brokenAtWidth(cols, "token: " + std::string(70, '.') + " " + s.text + " end");
         }},
        {"typed after wide characters", 80, 24,
         [](int cols, const TestSecret& s) {
             // Twenty wide characters in the prompt: the row breaks twenty columns sooner.
             std::string prompt;
             for (int k = 0; k < 20; ++k) prompt += "\xE5\x90\x8D";
             return typed(cols, prompt + "% ", "echo " + std::string(25, 'x') + " " + s.text, 42);
         }},
        {"in a colour per character", 30, 5, [](int, const TestSecret& s) { return rainbow("key " + s.text); }},
        {"entered at once at 80 columns", 80, 24,
         [](int cols, const TestSecret& s) { return entered(cols, "% ", echoAcrossTheMargin(cols, s)); }},
        {"entered at once at 100 columns", 100, 24,
         [](int cols, const TestSecret& s) { return entered(cols, "% ", echoAcrossTheMargin(cols, s)); }},
        {"entered at once at 30 columns", 30, 24,
         [](int cols, const TestSecret& s) { return entered(cols, "% ", "export K=" + s.text); }},
        {"drawn again and again over itself, in a colour per character", 120, 6,
         [](int, const TestSecret& s) {
             std::string out;
             for (int k = 0; k < 40; ++k)
                 out += "\r" + coloured("key " + s.text);
             return std::vector<std::string>{out + "\r\n"};
         }},
    };
    return all;
}

// Every shape of output, for every kind of token, in the pieces it comes in
// and one byte at a time: the lines, the raw output (with or without its
// sequences) and any screen of a terminal playing it show nothing of the
// secret, and the prefix is still there.
TEST(ScreenSecrets, ASecretIsMaskedWholeWhereverTheTerminalBreaksItAndWhateverStandsBetweenItsCharacters) {
    for (const Shape& shape : shapes()) {
        for (const TestSecret& secret : testing::testSecrets()) {
            for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
                SCOPED_TRACE(std::string(shape.name) + ", " + secret.name + (piece == 0 ? "" : ", byte by byte"));
                Kept kept(shape.cols, shape.rows);
                kept.show(shape.output(shape.cols, secret), piece);
                kept.finish();
                EXPECT_FALSE(testing::showsPartOf(kept.allLines(), secret)) << kept.allLines();
                // The prefix stays readable (maybe broken between two lines).
                std::string joined;
                for (const std::string& line : kept.lines) joined += line;
                EXPECT_NE(joined.find(secret.text.substr(0, secret.visible) + "*"), std::string::npos)
                    << kept.allLines();
                EXPECT_FALSE(testing::showsPartOf(kept.raw, secret));
                EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), secret))
                    << testing::withoutControls(kept.raw);
                EXPECT_EQ(testing::clearBetweenMasks(testing::withoutControls(kept.raw), secret), "");
                EXPECT_EQ(testing::screenShowing(kept.raw, shape.cols, shape.rows, secret), "");
            }
        }
    }
}

TEST(ScreenSecrets, APrivateKeyPastedWithAttributesIsMaskedWhole) {
    // Drawn again character by character, as a line editor redraws a paste:
    // nothing in the bytes reads as a key block.
    const std::string body = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7";
    std::string shown;
    for (const std::string& line : {std::string("-----BEGIN PRIVATE KEY-----"), body, body, body,
                                     std::string("-----END PRIVATE KEY-----")}) {
        for (const char c : line) shown += std::string("\x1b[27m") + c;
        shown += "\r\n";
    }
    const TestSecret key{"private key", "X" + body, 1};
    Kept kept(40, 4);
    kept.show({shown}, 7);
    kept.finish();
    EXPECT_FALSE(testing::showsPartOf(kept.allLines(), key)) << kept.allLines();
    EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), key)) << testing::withoutControls(kept.raw);
    EXPECT_EQ(kept.lines.front(), "-----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(kept.lines.back(), "-----END PRIVATE KEY-----");
}

// A pager on the alternate screen showing a file: a private key longer than
// the screen, then notes. What the pager writes to open it, to go on a line
// at a time (the screen scrolls), to go back a line at a time (a line drawn
// at the top, the bottom one pushed away), and to draw a page anew.
class Pager {
public:
    Pager() {
        const std::string characters = "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
        std::minstd_rand random(7);
        file.emplace_back("-----BEGIN PRIVATE KEY-----");
        for (int k = 0; k < 40; ++k) {
            std::string line;
            for (int c = 0; c < 64; ++c) line += characters[random() % characters.size()];
            body.push_back(line);
            file.push_back(line);
        }
        file.emplace_back("-----END PRIVATE KEY-----");
        for (int k = 0; k < 30; ++k) file.push_back("step " + std::to_string(k) + ": restart the service and read its log");
    }
    std::string open() {
        top = 0;
        return "\x1b[?1049h" + page(0);
    }
    std::string forward(int count) {
        std::string out = "\r\x1b[K";
        for (int k = 0; k < count; ++k) out += file[static_cast<std::size_t>(top + rows - 1 + k)] + "\r\n";
        top += count;
        return out + ":";
    }
    std::string back(int count) {
        std::string out;
        for (int k = 0; k < count; ++k)
            out += "\x1b[H\x1bM" + file[static_cast<std::size_t>(--top)] + "\x1b[" + std::to_string(rows) + ";1H\r\x1b[K:";
        return out;
    }
    std::string page(int from) {
        top = from;
        std::string out = "\x1b[H\x1b[2J";
        for (int k = 0; k < rows - 1; ++k) out += file[static_cast<std::size_t>(from + k)] + "\r\n";
        return out + ":";
    }

    static constexpr int rows = 24;
    std::vector<std::string> file;
    std::vector<std::string> body;
    int top = 0;
};

// A private key in a pager, paged on past its end line and back again: the
// screen then shows neither its begin nor its end line, and the output that
// draws the lines again holds neither. Its lines are still masked, in what
// is stored of the screen and in the raw output; the notes after it are not.
TEST(ScreenSecrets, APrivateKeyPagedBackToInAFullScreenProgramIsMasked) {
    struct Case {
        const char* name;
        std::string (*back)(Pager& pager);
        bool notesShown;
    };
    const std::vector<Case> cases{
        {"a line at a time", [](Pager& pager) { return pager.back(14); }, false},
        {"a page drawn anew", [](Pager& pager) { return pager.page(9); }, false},
        {"a line at a time, then on to the notes", [](Pager& pager) { return pager.back(14) + pager.page(44); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pager pager;
        Kept kept(80, Pager::rows);
        kept.show({pager.open(), pager.forward(22), c.back(pager), "\x1b[?1049l"});
        kept.finish();
        for (const std::string& line : pager.body) {
            const TestSecret key{"private key", line, 0};
            EXPECT_FALSE(testing::showsPartOf(kept.allLines(), key)) << kept.allLines();
            EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), key))
                << testing::withoutControls(kept.raw);
        }
        const std::string notes = "step 20: restart the service and read its log";
        EXPECT_EQ(kept.allLines().find(notes) != std::string::npos, c.notesShown) << kept.allLines();
    }
}

// The last rows of a private key's file, without its begin line: body lines
// of 64 characters (synthetic), a short last line, an armour's checksum for
// an OpenPGP key, and the end line.
std::vector<std::string> keyFileEnd(const std::string& label, bool checksum, int rows) {
    const std::string characters = "Zq7XpLm9Wk2Rt5Yb8Nc4Hd6Jf1Gs0VxEuAaQwE3rT4yU6iO2pA5sD8fG1hJ0kL7zX+/";
    std::minstd_rand random(14);
    std::vector<std::string> file;
    for (int k = 0; k < 30; ++k) {
        std::string line;
        for (int c = 0; c < (k == 29 ? 12 : 64); ++c)
            line += characters[random() % characters.size()];
        file.push_back(line);
    }
    if (checksum) file.emplace_back("=Xq7Z");
    file.push_back("-----END " + label + "-----");
    return {file.end() - rows, file.end()};
}

// A private key the screen shows from its end line up, its begin line never
// drawn: the end of its file printed alone, and the final screen a terminal
// multiplexer draws of it (each row where it goes, top to bottom), in one
// piece or in small ones. The rows above the end line are masked, the short
// last line and the checksum too, and the output that drew them; the end
// line stays. An end line named under lines of code masks nothing.
TEST(ScreenSecrets, APrivateKeyShownFromItsEndLineUpIsMasked) {
    const auto printed = [](const std::vector<std::string>& rows) {
        std::string out = "% tail -n " + std::to_string(rows.size()) + " key\r\n";
        for (const std::string& row : rows)
            out += row + "\r\n";
        return std::vector<std::string>{out + "% "};
    };
    const auto drawn = [](const std::vector<std::string>& rows) {
        std::string out = "\x1b[?1049h\x1b[H\x1b[2J";
        for (std::size_t k = 0; k < rows.size(); ++k)
            out += "\x1b[" + std::to_string(k + 1) + ";1H" + rows[k];
        return std::vector<std::string>{out + "\x1b[24;1H[0] 0:zsh*\x1b[22;3H", "\x1b[?1049l"};
    };
    for (const std::string label : {"RSA PRIVATE KEY", "PGP PRIVATE KEY BLOCK"}) {
        const std::vector<std::string> rows = keyFileEnd(label, label.starts_with("PGP"), 21);
        for (const bool multiplexer : {false, true}) {
            for (const std::size_t piece : {std::size_t{0}, std::size_t{64}}) {
                SCOPED_TRACE(label + (multiplexer ? ", drawn as a final screen" : ", printed") +
                             (piece == 0 ? "" : ", in small pieces"));
                Kept kept(80, 24);
                kept.show(multiplexer ? drawn(rows) : printed(rows), piece);
                kept.finish();
                for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
                    const TestSecret key{"private key", rows[k], 0};
                    EXPECT_FALSE(testing::showsPartOf(kept.allLines(), key)) << kept.allLines();
                    EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), key))
                        << testing::withoutControls(kept.raw);
                }
                EXPECT_NE(kept.allLines().find(rows.back()), std::string::npos) << kept.allLines();
            }
        }
    }
    const std::vector<std::string> code{
        "def load(path):", "    with open(path) as handle:", "        return handle.read()", "",
        "PEM_END = \"-----END RSA PRIVATE KEY-----\""};
    Kept kept(80, 24);
    kept.show(printed(code));
    kept.finish();
    for (const std::string& line : code)
        EXPECT_NE(kept.allLines().find(line + "\n"), std::string::npos) << line;
}

std::string lines(const std::string& text, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) out += text + " " + std::to_string(k) + "\r\n";
    return out;
}

// Output that shows a secret for a moment and takes it away again before
// the screen is next read: each shape comes as one piece.
const std::vector<Shape>& fleetingShapes() {
    static const std::vector<Shape> all{
        {"broken at the width and scrolled off the alternate screen", 40, 6,
         [](int cols, const TestSecret& s) {
             return std::vector<std::string>{"\x1b[?1049h" + brokenAtWidth(cols, "key " + s.text).front() +
                                             lines("row", 10) + "\x1b[?1049l"};
         }},
        {"coloured and scrolled off the alternate screen", 40, 6,
         [](int, const TestSecret& s) {
             return std::vector<std::string>{"\x1b[?1049h" + coloured("key " + s.text) + "\r\n" + lines("row", 10),
                                             "\x1b[?1049l"};
         }},
        {"coloured and pushed off the bottom by reverse scrolls", 80, 6,
         [](int, const TestSecret& s) {
             std::string out = "\x1b[?1049h\x1b[6;1H" + coloured("key " + s.text);
             for (int k = 0; k < 8; ++k) out += "\x1b[H\x1bM";
             return std::vector<std::string>{out, "\x1b[?1049l"};
         }},
        {"coloured and scrolled away inside a scroll region", 80, 12,
         [](int, const TestSecret& s) {
             return std::vector<std::string>{"\x1b[3;8r\x1b[3;1H" + coloured("key " + s.text) + "\r\n" +
                                             lines("row", 10) + "\x1b[r\x1b[12;1H"};
         }},
        {"coloured and erased", 80, 24,
         [](int, const TestSecret& s) {
             return std::vector<std::string>{coloured("key " + s.text) + "\r\x1b[2Kdone\r\n"};
         }},
        {"coloured and cleared with the screen", 80, 24,
         [](int, const TestSecret& s) {
             return std::vector<std::string>{"\x1b[5;1H" + coloured("key " + s.text) + "\x1b[H\x1b[Jdone\r\n"};
         }},
        {"coloured and drawn over", 80, 24,
         [](int, const TestSecret& s) {
             return std::vector<std::string>{coloured("key " + s.text) + "\r" + std::string(s.text.size() + 4, '.') +
                                             "\r\n"};
         }},
        {"coloured and deleted character by character", 80, 24,
         [](int, const TestSecret& s) {
             return std::vector<std::string>{coloured("key " + s.text) + "\r\x1b[4C\x1b[70Pdone\r\n"};
         }},
        {"its last character pushed away from it by an insertion", 0, 6,
         [](int, const TestSecret& s) {
             // The last character alone on the next row, then a blank inserted before it.
             return std::vector<std::string>{"key " + s.text + "\r\x1b[@\r\n"};
         }},
    };
    return all;
}

TEST(ScreenSecrets, ASecretShownForAMomentIsMaskedInTheRawOutput) {
    for (const Shape& shape : fleetingShapes()) {
        for (const TestSecret& secret : testing::testSecrets()) {
            SCOPED_TRACE(std::string(shape.name) + ", " + secret.name);
            // No width: one that leaves the key's last character for the next row.
            const int cols = shape.cols > 0 ? shape.cols : static_cast<int>(secret.text.size()) + 3;
            Kept kept(cols, shape.rows);
            kept.show(shape.output(cols, secret));
            kept.finish();
            EXPECT_FALSE(testing::showsPartOf(kept.allLines(), secret)) << kept.allLines();
            EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), secret))
                << testing::withoutControls(kept.raw);
            EXPECT_EQ(testing::clearBetweenMasks(testing::withoutControls(kept.raw), secret), "");
            EXPECT_EQ(testing::screenShowing(kept.raw, cols, shape.rows, secret, 1), "");
        }
    }
}

// What zsh's line editor writes, a piece per key pressed: the prompt, then
// each character typed.
std::vector<std::string> typedKeys(std::vector<std::string> out, const std::string& prompt, const std::string& text) {
    out.push_back(prompt);
    for (const char c : text) out.emplace_back(1, c);
    return out;
}

std::string backspaces(std::size_t count) { return std::string(count, '\b'); }

// Return on the line "echo <key>": the line taken, the key echoed, the next prompt.
std::vector<std::string> echoed(std::vector<std::string> out, const TestSecret& s) {
    out.push_back("\r\r\n" + s.text + "\r\n% ");
    return out;
}

struct Edit {
    const char* name;
    int cols;
    std::vector<std::string> (*output)(int cols, const TestSecret& secret);
    // Read only between the pieces the line editor writes at once.
    bool wholePieces = false;
};

// A key on zsh's command line edited in its middle, half typed when the row
// it stands on leaves the screen, or rubbed out half typed and brought back
// on the same line; each piece is what the line editor
// writes for one key pressed. An edit draws the characters after the cursor
// again a column along and takes the cursor back over them.
const std::vector<Edit>& edits() {
    static const std::vector<Edit> all{
        {"a character left out, then put back nine characters to the left", 80,
         [](int, const TestSecret& s) {
             const std::string line = "echo " + s.text;
             const std::size_t at = line.size() - 10;
             std::vector<std::string> out = typedKeys({}, "% ", line.substr(0, at) + line.substr(at + 1));
             for (int k = 0; k < 9; ++k) out.emplace_back("\b");
             out.push_back(line.substr(at) + "\x1b[9D");
             return echoed(std::move(out), s);
         }},
        {"a character deleted seven from the end, then typed again", 80,
         [](int, const TestSecret& s) {
             const std::string line = "echo " + s.text;
             const std::size_t n = line.size();
             std::vector<std::string> out = typedKeys({}, "% ", line);
             for (int k = 0; k < 7; ++k) out.emplace_back("\b");
             out.push_back(line.substr(n - 6) + " " + backspaces(7));
             out.push_back(line.substr(n - 7) + backspaces(6));
             return echoed(std::move(out), s);
         }},
        {"a wrong character rubbed out and the right one typed", 80,
         [](int, const TestSecret& s) {
             const std::string line = "echo " + s.text;
             const std::size_t n = line.size();
             std::string wrong = line;
             wrong[n - 7] = line[n - 7] == '7' ? '8' : '7';
             std::vector<std::string> out = typedKeys({}, "% ", wrong);
             for (int k = 0; k < 6; ++k) out.emplace_back("\b");
             out.push_back("\b" + line.substr(n - 6) + " " + backspaces(7));
             out.push_back(line.substr(n - 7) + backspaces(6));
             return echoed(std::move(out), s);
         }},
        {"the whole line drawn again after each key, as a small line editor does", 80,
         [](int, const TestSecret& s) {
             std::vector<std::string> out{"% "};
             std::string line;
             for (const char c : "tok = '" + s.text + "'") {
                 line += c;
                 out.push_back("\r>>> " + line + "\x1b[K");
             }
             return echoed(std::move(out), s);
         }},
        {"the blank between a half key and the word after it rubbed out", 80,
         [](int, const TestSecret& s) {
             const std::string half = s.text.substr(0, s.text.size() - s.body().size() / 2);
             const std::string rest = s.text.substr(half.size());
             std::vector<std::string> out = typedKeys({}, "$ ", "echo " + half + " " + rest);
             for (std::size_t k = 0; k < rest.size(); ++k) out.emplace_back("\b");
             // The blank deleted, the rest drawn again where it now stands.
             out.push_back("\b\x1b[1P" + rest + backspaces(rest.size()));
             return echoed(std::move(out), s);
         }},
        {"half typed, killed with the word before it, yanked back after more and finished", 80,
         [](int, const TestSecret& s) {
             const std::string half = s.text.substr(0, s.text.size() - s.body().size() / 2);
             const std::string back = backspaces(half.size());
             std::vector<std::string> out = typedKeys({}, "% ", "echo " + half);
             out.push_back(back + std::string(half.size(), ' ') + back);
             out.emplace_back("x");
             out.emplace_back("=");
             // The yanked text highlighted, then drawn plain as the next key comes.
             out.push_back("\x1b[7m" + half + "\x1b[27m");
             std::string plain = back;
             for (const char c : half) plain += std::string("\x1b[27m") + c;
             out.push_back(plain + s.text[half.size()]);
             for (const char c : s.text.substr(half.size() + 1)) out.emplace_back(1, c);
             out.push_back("\r\r\nx=" + s.text + "\r\n% ");
             return out;
         }},
        {"half typed and killed in one write, yanked back and finished", 80,
         [](int, const TestSecret& s) {
             // The terminal's output read late: the key's echo and the kill come together.
             const std::string half = s.text.substr(0, s.text.size() - s.body().size() / 2);
             const std::string back = backspaces(half.size());
             std::vector<std::string> out{"% echo " + half + back + std::string(half.size(), ' ') + back, "x="};
             out.push_back("\x1b[7m" + half + "\x1b[27m" + s.text.substr(half.size()));
             out.push_back("\r\r\nx=" + s.text + "\r\n% ");
             return out;
         },
         true},
        {"half typed, the line killed, then typed again whole", 80,
         [](int, const TestSecret& s) {
             const std::string line = "echo " + s.text.substr(0, s.text.size() - s.body().size() / 2);
             const std::string left = "\x1b[" + std::to_string(line.size()) + "D";
             std::vector<std::string> out = typedKeys({}, "% ", line);
             out.push_back(left + std::string(line.size(), ' ') + left);
             for (const char c : "echo " + s.text) out.emplace_back(1, c);
             return echoed(std::move(out), s);
         }},
        {"half typed when the screen is cleared, then finished", 100,
         [](int, const TestSecret& s) {
             const std::string line = "export GH_TOKEN=" + s.text;
             const std::size_t half = line.size() - s.body().size() / 3;
             std::vector<std::string> out = typedKeys({"% ls\r\nfile\r\n"}, "% ", line.substr(0, half));
             out.push_back("\x1b[H\x1b[2J\x1b[0m\x1b[27m\x1b[24m\x1b[J% " + line.substr(0, half) + "\x1b[K");
             for (const char c : line.substr(half)) out.emplace_back(1, c);
             out.emplace_back("\r\r\n% ");
             return out;
         }},
        {"half typed when the screen is cleared, the prompt written apart from the line", 100,
         [](int, const TestSecret& s) {
             const std::string line = "export GH_TOKEN=" + s.text;
             const std::size_t half = line.size() - s.body().size() / 3;
             std::vector<std::string> out = typedKeys({}, "% ", line.substr(0, half));
             // The line editor writes the cleared screen with its prompt, then
             // the line: read between the two, the line looks rubbed out.
             out.push_back("\x1b[H\x1b[2J\x1b[0m\x1b[27m\x1b[24m\x1b[J% ");
             out.push_back(line.substr(0, half) + "\x1b[K");
             for (const char c : line.substr(half)) out.emplace_back(1, c);
             out.emplace_back("\r\r\n% ");
             return out;
         },
         true},
        {"half typed when the end of a job is told, then finished and scrolled away", 100,
         [](int, const TestSecret& s) {
             const std::string line = "export GH_TOKEN=" + s.text;
             const std::size_t half = line.size() - s.body().size() / 3;
             std::vector<std::string> out = typedKeys({}, "% ", line.substr(0, half));
             // Two writes of the line editor, taken together as output that
             // comes within a moment is.
             out.push_back("\r\r\n[1]  + done       sleep 1\r\n\x1b[0m\x1b[27m\x1b[24m\x1b[J% " +
                           line.substr(0, half) + "\x1b[K");
             for (const char c : line.substr(half)) out.emplace_back(1, c);
             std::string after = "\r\r\n";
             for (int k = 0; k < 30; ++k) after += "line " + std::to_string(k) + "\r\n";
             out.push_back(after + "% ");
             return out;
         },
         // Read between the job's line and the line drawn again, the key
         // looks entered, as after Return and a command's output.
         true},
    };
    return all;
}

// Every byte that drew a character of the key, before and after each edit,
// is masked in the raw output; no line stores any of it in clear, the row
// that left the screen with the key half typed included.
TEST(ScreenSecrets, AKeyEditedInItsMiddleOrHalfTypedWhenItsRowLeavesIsStoredNowhereInClear) {
    std::vector<TestSecret> secrets = testing::shortestSecrets();
    secrets.push_back(testing::testSecrets()[1]);
    for (const Edit& edit : edits()) {
        for (const TestSecret& secret : secrets) {
            for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
                if (piece == 1 && edit.wholePieces) continue;
                SCOPED_TRACE(std::string(edit.name) + ", " + secret.name + (piece == 0 ? "" : ", byte by byte"));
                Kept kept(edit.cols, 24);
                kept.show(edit.output(edit.cols, secret), piece);
                kept.finish();
                EXPECT_FALSE(testing::showsPartOf(kept.allLines(), secret)) << kept.allLines();
                EXPECT_NE(kept.allLines().find(secret.text.substr(0, secret.visible) + "*"), std::string::npos)
                    << kept.allLines();
                EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), secret))
                    << testing::withoutControls(kept.raw);
                EXPECT_EQ(testing::clearBetweenMasks(testing::withoutControls(kept.raw), secret), "");
                EXPECT_EQ(testing::screenShowing(kept.raw, edit.cols, 24, secret, 1), "");
            }
        }
    }
}

// Output and the offsets of the bytes in it that draw characters of a
// secret's body, each time they are drawn, and of all its characters.
struct Drawing {
    std::string bytes;
    std::vector<std::uint64_t> secretBytes;
    std::vector<std::uint64_t> keyBytes;

    Drawing& text(std::string_view more) {
        bytes += more;
        return *this;
    }
    // Characters [from, to) of the secret.
    Drawing& key(const TestSecret& secret, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (k >= secret.visible) secretBytes.push_back(bytes.size());
            keyBytes.push_back(bytes.size());
            bytes += secret.text[k];
        }
        return *this;
    }
    Drawing& key(const TestSecret& secret) { return key(secret, 0, secret.text.size()); }
};

struct Redraw {
    const char* name;
    int cols;
    Drawing (*output)(int cols, const TestSecret& secret);
};

// Ways a terminal draws a cell of a secret more than once.
const std::vector<Redraw>& redraws() {
    static const std::vector<Redraw> all{
        {"the next row's first character drawn again right away, as a line editor breaks a line", 40,
         [](int cols, const TestSecret& s) {
             Drawing out;
             out.text("% echo " + std::string(static_cast<std::size_t>(cols) - 11 - s.visible, '.') + " ");
             int col = cols - 3 - static_cast<int>(s.visible);
             for (std::size_t k = 0; k < s.text.size(); ++k, ++col) {
                 if (col == cols) {
                     out.text(" \r\x1b[K").key(s, k, k + 1).text("\r");
                     col = 0;
                 }
                 out.key(s, k, k + 1);
             }
             return out.text("\r\n");
         }},
        {"each character drawn again after a backspace", 120,
         [](int, const TestSecret& s) {
             Drawing out;
             out.text("key ");
             for (std::size_t k = 0; k < s.text.size(); ++k)
                 out.key(s, k, k + 1).text("\b").key(s, k, k + 1);
             return out.text("\r\n");
         }},
        {"the end drawn again after the cursor went back", 120,
         [](int, const TestSecret& s) {
             Drawing out;
             return out.text("key ")
                 .key(s)
                 .text("\x1b[6D")
                 .key(s, s.text.size() - 6, s.text.size())
                 .text("\r\n");
         }},
        {"the line erased and drawn again", 120,
         [](int, const TestSecret& s) {
             Drawing out;
             return out.text("key ").key(s).text("\r\x1b[K").text("key ").key(s).text("\r\n");
         }},
        {"the line drawn again and again over itself", 120,
         [](int, const TestSecret& s) {
             Drawing out;
             for (int k = 0; k < 40; ++k)
                 out.text("\rkey ").key(s);
             return out.text("\r\n");
         }},
        {"the end drawn again, then moved along by an insertion before the secret is whole", 120,
         [](int, const TestSecret& s) {
             const std::size_t begun = s.visible + 3;
             Drawing out;
             out.text("% echo ").key(s, 0, begun).text("\b\b\b").key(s, s.visible, begun);
             out.text("\r\x1b[7C\x1b[@\r\x1b[" + std::to_string(8 + begun) + "C");
             return out.key(s, begun, s.text.size()).text("\r\n");
         }},
        {"the last character pushed away from it by an insertion", 0,
         [](int, const TestSecret& s) {
             Drawing out;
             return out.text("key ").key(s).text("\r\x1b[@\r\n");
         }},
        {"a character left out, then put back nine characters to the left", 80,
         [](int, const TestSecret& s) {
             const std::size_t n = s.text.size();
             const std::size_t at = n - 10;
             Drawing out;
             out.text("% echo ").key(s, 0, at).key(s, at + 1, n).text(std::string(9, '\b'));
             return out.key(s, at, n).text("\x1b[9D\r\n");
         }},
        {"a character deleted seven from the end, then typed again", 80,
         [](int, const TestSecret& s) {
             const std::size_t n = s.text.size();
             Drawing out;
             out.text("% echo ").key(s).text(std::string(7, '\b')).key(s, n - 6, n).text(" " + std::string(7, '\b'));
             return out.key(s, n - 7, n).text(std::string(6, '\b') + "\r\n");
         }},
        {"half typed when the screen is cleared, then finished", 100,
         [](int, const TestSecret& s) {
             const std::size_t half = s.text.size() - s.body().size() / 3;
             Drawing out;
             out.text("% ls\r\nfile\r\n% export K=").key(s, 0, half).text("\x1b[H\x1b[2J% export K=");
             return out.key(s, 0, half).text("\x1b[K").key(s, half, s.text.size()).text("\r\n");
         }},
        {"a possible key drawn twelve times over itself, then finished", 80,
         [](int, const TestSecret& s) {
             Drawing out;
             for (int k = 0; k < 12; ++k) out.text("\r% ").key(s, 0, s.text.size() - 1);
             return out.key(s, s.text.size() - 1, s.text.size()).text("\r\n");
         }},
        {"a key's start at a row's end drawn a hundred times over itself, the cursor elsewhere, then finished", 30,
         [](int cols, const TestSecret& s) {
             // The row runs on into the next one: its end stays undecided.
             const std::string at = "\x1b[2;" + std::to_string(cols - 5) + "H";
             Drawing out;
             out.text("\x1b[2;1H" + std::string(static_cast<std::size_t>(cols) - 6, '.'));
             for (int k = 0; k < 100; ++k) out.text(at).key(s, 0, 6).text("\x1b[5;1H");
             return out.text("\x1b[3;1H").key(s, 6, s.text.size()).text("\r\n");
         }},
        {"a possible key drawn two hundred times over itself, then finished", 80,
         [](int, const TestSecret& s) {
             Drawing out;
             for (int k = 0; k < 200; ++k) out.text("\r% ").key(s, 0, s.text.size() - 1);
             return out.key(s, s.text.size() - 1, s.text.size()).text("\r\n");
         }},
    };
    return all;
}

// The bytes that drew the characters of a secret are masked every time they
// drew them, whether the screen is read after each byte or only at the end,
// and no byte that drew anything else is. (A byte of a longer prefix drawn
// while a shorter one stood, "ant-" after "sk-", may be masked too: it was
// followed as the body of a possible key.)
TEST(ScreenSecrets, EveryByteThatDrewACharacterOfASecretIsMaskedHoweverOftenItsCellWasDrawn) {
    std::vector<TestSecret> secrets = testing::testSecrets();
    for (const TestSecret& shortest : testing::shortestSecrets()) secrets.push_back(shortest);
    for (const Redraw& redraw : redraws()) {
        for (const TestSecret& secret : secrets) {
            for (const bool eachByte : {false, true}) {
                SCOPED_TRACE(std::string(redraw.name) + ", " + secret.name +
                             (eachByte ? ", read after each byte" : ""));
                const int cols = redraw.cols > 0 ? redraw.cols : static_cast<int>(secret.text.size()) + 3;
                const Drawing drawing = redraw.output(cols, secret);
                EmulatorScreen screen(cols, 6);
                std::vector<std::uint64_t> masked;
                const auto take = [&] {
                    screen.maskSecrets();
                    for (const EmulatorScreen::MaskedByte& mask : screen.takeMaskedBytes()) {
                        EXPECT_EQ(mask.byte, static_cast<std::uint8_t>(drawing.bytes[mask.offset]));
                        masked.push_back(mask.offset);
                    }
                };
                const std::span<const std::uint8_t> bytes(
                    reinterpret_cast<const std::uint8_t*>(drawing.bytes.data()), drawing.bytes.size());
                for (std::size_t at = 0; at < bytes.size(); at += eachByte ? 1 : bytes.size()) {
                    screen.feed(bytes.subspan(at, eachByte ? 1 : bytes.size()));
                    take();
                }
                std::sort(masked.begin(), masked.end());
                masked.erase(std::unique(masked.begin(), masked.end()), masked.end());
                EXPECT_TRUE(std::includes(masked.begin(), masked.end(), drawing.secretBytes.begin(),
                                          drawing.secretBytes.end()))
                    << ::testing::PrintToString(masked) << " " << ::testing::PrintToString(drawing.secretBytes);
                EXPECT_TRUE(std::includes(drawing.keyBytes.begin(), drawing.keyBytes.end(), masked.begin(),
                                          masked.end()))
                    << ::testing::PrintToString(masked) << " " << ::testing::PrintToString(drawing.keyBytes);
            }
        }
    }
}

void feed(EmulatorScreen& screen, std::string_view text) {
    screen.feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string shown(const EmulatorScreen& screen, std::int64_t row) {
    return TranscriptAssembler::trimRight(screen.row(row)->text);
}

std::vector<std::uint64_t> maskedOffsets(EmulatorScreen& screen) {
    std::vector<std::uint64_t> offsets;
    for (const EmulatorScreen::MaskedByte& mask : screen.takeMaskedBytes()) offsets.push_back(mask.offset);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// A possible key on the cursor's line reads masked to the transcript until
// it is decided: finished, it is a key; entered as it is, it was none, and
// the row reads as it shows again. Rubbed out, it is decided only once the
// line is entered: until then it may come back.
TEST(ScreenSecrets, APossibleKeyReadsMaskedUntilItIsDecided) {
    const std::string rest = "defghijklmnopqrstuvwxyz0123"; // thirty with "abc"
    const std::string rubOut = std::string(7, '\b') + std::string(7, ' ') + std::string(7, '\b');
    struct Case {
        const char* name;
        std::string decided;
        std::string row;
        std::optional<std::uint64_t> followedFrom;
    };
    const std::vector<Case> cases{
        {"finished, then entered", rest + "\r\n% ", "% echo ghp_" + std::string(30, '*'), std::nullopt},
        {"entered as it is", "\r\n% ", "% echo ghp_abc", std::nullopt},
        {"rubbed out", rubOut, "% echo", 11},
        {"rubbed out, then entered", rubOut + "\r\n% ", "% echo", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorScreen screen(60, 6);
        feed(screen, "% echo ghp_abc");
        screen.maskSecrets();
        EXPECT_EQ(shown(screen, 0), "% echo ghp_***");
        EXPECT_EQ(screen.possibleSecretFrom(), 11u);
        feed(screen, c.decided);
        screen.maskSecrets();
        EXPECT_EQ(shown(screen, 0), c.row);
        EXPECT_EQ(screen.possibleSecretFrom(), c.followedFrom);
    }
}

// A row that leaves for the scrollback with a possible key on it (the line
// drawn again lower, as a line editor does after telling a job ended) is
// held, unsettled, until the key is decided: by a reading at rest, one at
// the start of a line in a flood of lines that follows; and gives way
// toward masking once too many rows left after it with no line begun.
TEST(ScreenSecrets, ARowThatLeavesWithAPossibleKeyIsHeldUntilTheKeyIsDecided) {
    const std::string line = "% export T=ghp_abc";
    const std::vector<std::uint64_t> abc{15, 16, 17};
    struct Case {
        const char* name;
        std::string decided;
        std::string row;
        bool masked;
    };
    std::string lines;
    std::string indexed; // each row ended by moving down a row, not by a line feed
    for (std::int64_t k = 0; k <= ScreenSecrets::mostRowsBehindHeld; ++k) {
        lines += "x\r\n";
        indexed += "x\r\x1b" "D";
    }
    const std::vector<Case> cases{
        {"finished", "defghijklmnopqrstuvwxyz0123456", "% export T=ghp_***", true},
        {"entered as it is", "\r\n% ", line, false},
        {"scrolled away by a flood of lines", lines, line, false},
        {"held for too long", indexed, "% export T=ghp_***", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorScreen screen(60, 2);
        feed(screen, line);
        screen.maskSecrets();
        feed(screen, "\r\n[1] done\r\n" + line);
        screen.maskSecrets();
        ASSERT_EQ(screen.firstVisibleRow(), 1);
        EXPECT_EQ(screen.firstUnsettledRow(), 0);
        EXPECT_EQ(shown(screen, 0), "% export T=ghp_***");
        EXPECT_EQ(maskedOffsets(screen), std::vector<std::uint64_t>{});
        feed(screen, c.decided);
        // A flood decides in the middle of the output.
        if (c.decided != lines && c.decided != indexed) screen.maskSecrets();
        EXPECT_GT(screen.firstUnsettledRow(), 0);
        EXPECT_EQ(shown(screen, 0), c.row);
        const std::vector<std::uint64_t> masked = maskedOffsets(screen);
        EXPECT_EQ(std::includes(masked.begin(), masked.end(), abc.begin(), abc.end()), c.masked);
    }
}

// Output crafted to be followed (a key's prefix and a body too short whose
// last character is drawn again, over and over without a line feed, on a
// wide screen, so that the cursor's line is the whole screen) keeps what is
// followed bounded: what cannot be followed gives way toward masking, and a
// byte masked is not followed again.
TEST(ScreenSecrets, WhatIsFollowedStaysBoundedWhateverTheOutput) {
    std::minstd_rand random(4);
    const auto letter = [&] { return static_cast<char>('a' + random() % 26); };
    std::string piece;
    while (piece.size() < 32768) {
        piece += "ghp_";
        for (int k = 0; k < 20; ++k) piece += letter();
        piece += "\x1b[D";
        piece += letter();
    }
    EmulatorScreen screen(1000, 24);
    for (int k = 0; k < 2; ++k) {
        feed(screen, piece);
        screen.maskSecrets();
        EXPECT_LE(screen.possibleSecretBytes().size(), ScreenSecrets::mostFollowed);
        EXPECT_LE(screen.takeMaskedBytes().size(), piece.size());
    }
}

// A possible key typed in a full-screen program stays followed while its
// line is moved away from, or deleted and put back: finished, every byte
// that drew it is masked; it is decided harmless once the program leaves
// the alternate screen. One a program only shows (a pager's page, the
// cursor on its prompt line) is decided at rest, as before.
TEST(ScreenSecrets, APossibleKeyTypedOnTheAlternateScreenStaysFollowedUntilTheScreenIsLeft) {
    const std::string typed = "\x1b[?1049h\x1b[Hnotes\r\nKEY=ghp_abc";
    const std::uint64_t a = typed.size() - 3;
    const std::vector<std::uint64_t> abc{a, a + 1, a + 2};
    const std::string rest = "defghijklmnopqrstuvwxyz0123456789"; // thirty-six with "abc"
    struct Case {
        const char* name;
        std::string away;
        std::string back;
        bool masked;
    };
    const std::vector<Case> cases{
        {"moved away from and back to", "\x1b[1;3H", "\x1b[2;12H" + rest, true},
        {"deleted and put back", "\x1b[2;1H\x1b[K", "KEY=ghp_abc" + rest, true},
        {"moved away from, then the screen left", "\x1b[1;3H", "\x1b[?1049l", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorScreen screen(60, 6);
        feed(screen, typed);
        screen.maskSecrets();
        EXPECT_EQ(screen.possibleSecretFrom(), a);
        feed(screen, c.away);
        screen.maskSecrets();
        EXPECT_EQ(screen.possibleSecretFrom(), a);
        feed(screen, c.back);
        screen.maskSecrets();
        const std::vector<std::uint64_t> masked = maskedOffsets(screen);
        EXPECT_EQ(std::includes(masked.begin(), masked.end(), abc.begin(), abc.end()), c.masked);
        EXPECT_EQ(screen.possibleSecretFrom(), std::nullopt);
    }
    // Shown, with the cursor on the prompt or at the start of their line.
    for (const char* page : {"KEY=ghp_abc\r\nsk-abc\r\n:", "sk-abc on the top line\r\nmore\x1b[H"}) {
        EmulatorScreen pager(60, 6);
        feed(pager, std::string("\x1b[?1049h\x1b[H") + page);
        pager.maskSecrets();
        EXPECT_EQ(pager.possibleSecretFrom(), std::nullopt) << page;
    }
    // Words the program shows while a typed key is followed, on the key's
    // row and elsewhere, are decided at rest as ever: only the key stays followed.
    EmulatorScreen editor(60, 6);
    feed(editor, typed);
    editor.maskSecrets();
    feed(editor, "\x1b[2;1Hsk-learn on the page\x1b[K\x1b[4;1Hhf_hub_download\x1b[6;1H:");
    editor.maskSecrets();
    EXPECT_EQ(editor.possibleSecretBytes(), abc);
    // Moved away from and the file written: the line is stored as it stood.
    Kept kept(60, 6);
    kept.show({typed, "\x1b[1;3H", "\x1b[6;1H:wq", "\r\x1b[?1049l% "});
    kept.finish();
    EXPECT_NE(kept.allLines().find("KEY=ghp_abc"), std::string::npos) << kept.allLines();
    EXPECT_EQ(kept.allLines().find('*'), std::string::npos) << kept.allLines();
    EXPECT_NE(kept.raw.find("KEY=ghp_abc"), std::string::npos);
}

// A line of JSON that a pager shows cut at 80 columns, with the key whole in
// that first view; scrolled 40 columns sideways, the view begins with the
// last character of the key's prefix.
std::string jsonLine(const TestSecret& s) {
    const std::string before = "{\"note\": \"" + std::string(18 - s.visible, '.') + "\", \"token\": \"";
    return before + s.text + "\", \"scope\": \"repository contents, read and write\"}";
}

// A pager's view of the line from column `from`, on the alternate screen.
std::string pagerView(const std::string& line, std::size_t from) {
    std::string out = "\x1b[H\x1b[2J" + line.substr(from, 80) + "\r\n";
    for (int k = 0; k < 22; ++k) out += "~\r\n";
    return out + ":";
}

// A key the screen showed whole is masked wherever its body is drawn again
// later, without its prefix: in the lines and in the bytes that drew it,
// read on the screen or in the rows that left it, taken at once, in pieces
// or a byte at a time; what stands around it is kept as it is.
TEST(ScreenSecrets, AKeyShownWholeIsMaskedWhenItsBodyIsDrawnAgainWithoutItsPrefix) {
    struct Case {
        const char* name;
        int rows;
        std::vector<std::string> (*output)(const TestSecret& s);
        std::string kept;
    };
    const std::vector<Case> cases{
        {"a pager scrolled sideways", 24,
         [](const TestSecret& s) {
             const std::string line = jsonLine(s);
             return std::vector<std::string>{"\x1b[?1049h" + pagerView(line, 0), pagerView(line, 40),
                                             "\x1b[?1049l"};
         },
         "\", \"scope\": \"repository contents, read"},
        {"the body printed alone and scrolled away at once", 6,
         [](const TestSecret& s) {
             std::string out = "% cat token.json\r\n" + jsonLine(s).substr(0, 79) + "\r\n% echo ${TOKEN#" +
                               s.text.substr(0, s.visible) + "}\r\n" + s.body() + "\r\n";
             for (int k = 0; k < 10; ++k) out += "build step " + std::to_string(k) + " finished\r\n";
             return std::vector<std::string>{out};
         },
         "build step 3 finished"},
        {"a key drawn a colour per character, then its body alone", 24,
         [](const TestSecret& s) {
             return std::vector<std::string>{coloured("key " + s.text) + "\r\n% ",
                                             "echo $BODY\r\n" + s.body() + "\r\n% "};
         },
         "% echo $BODY"},
        {"the body broken at the margin six characters in", 6,
         [](const TestSecret& s) {
             return std::vector<std::string>{"% echo " + s.text + "\r\n" + s.text + "\r\n",
                                             std::string(73, '.') + "=" + s.body() + " ok\r\n% "};
         },
         "ok"},
    };
    for (const Case& c : cases) {
        for (const TestSecret& secret : testing::testSecrets()) {
            for (const std::size_t piece : {std::size_t{0}, std::size_t{7}, std::size_t{1}}) {
                if (secret.text.size() > 40) continue;
                SCOPED_TRACE(std::string(c.name) + ", " + secret.name + ", in pieces of " + std::to_string(piece));
                Kept kept(80, c.rows);
                kept.show(c.output(secret), piece);
                kept.finish();
                EXPECT_FALSE(testing::showsPartOf(kept.allLines(), secret)) << kept.allLines();
                EXPECT_NE(kept.allLines().find(c.kept), std::string::npos) << kept.allLines();
                EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), secret))
                    << testing::withoutControls(kept.raw);
                EXPECT_EQ(testing::screenShowing(kept.raw, 80, c.rows, secret), "");
            }
        }
    }
}

// Rows joined for masking stay the lines they were; ordinary output is
// stored exactly as it is without masking on the screen.
TEST(ScreenSecrets, OrdinaryOutputIsKeptAsItIs) {
    const std::filesystem::path source(CORVANE_SOURCE_DIR);
    struct Capture {
        std::filesystem::path path;
        int cols;
        int rows;
    };
    std::vector<Capture> captures{{source / "recorder/tests/replay/shell-session.raw", 40, 6},
                                  {source / "recorder/tests/replay/pager-round-trip.raw", 80, 24},
                                  {source / "recorder/tests/replay/fullscreen-open.raw", 30, 5}};
    for (const auto& entry : std::filesystem::directory_iterator(source / "recorder/tests/programs")) {
        if (entry.path().extension() != ".raw") continue;
        const bool wide = entry.path().stem() == "curses-wide";
        captures.push_back({entry.path(), wide ? 120 : 80, wide ? 40 : 24});
    }
    for (const Capture& capture : captures) {
        std::ifstream in(capture.path, std::ios::binary);
        const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{333}}) {
            SCOPED_TRACE(capture.path.filename().string() + " in pieces of " + std::to_string(piece));
            Kept masked(capture.cols, capture.rows);
            Kept shown(capture.cols, capture.rows, EmulatorScreen::Secrets::shown);
            masked.show({output}, piece);
            shown.show({output}, piece);
            masked.finish();
            shown.finish();
            EXPECT_GT(masked.lines.size(), 2u);
            EXPECT_EQ(masked.lines, shown.lines);
            EXPECT_TRUE(masked.raw == shown.raw);
        }
    }
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// A table whose cells wrap, its rows scrolled away by the rest of it in
// the same output, and the same table still on the screen.
TEST(ScreenSecrets, AKeyWrappedInATablesCellIsMaskedOnTheScreenAndInTheScrollback) {
    const TestSecret& secret = testing::testSecrets()[1];
    std::string table = "% sqlite3 -box\r\n\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252c"
                        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510\r\n";
    const std::string body = secret.text;
    for (std::size_t at = 0; at < body.size(); at += 20) {
        std::string cell = body.substr(at, 20);
        cell.resize(20, ' ');
        table += std::string("\u2502 ") + (at == 0 ? "export" : "      ") + " \u2502 " + cell + " \u2502\r\n";
    }
    for (const int after : {0, 40}) {
        SCOPED_TRACE(std::to_string(after) + " rows after it");
        std::string output = table;
        for (int k = 0; k < after; ++k) output += "\u2502 row" + std::to_string(k) + "  \u2502 value\r\n";
        Kept kept(80, 24);
        kept.show({output + "% "});
        kept.finish();
        EXPECT_FALSE(testing::showsPartOf(kept.allLines(), secret)) << kept.allLines();
        EXPECT_FALSE(testing::showsPartOf(testing::withoutControls(kept.raw), secret));
    }
}

} // namespace
} // namespace corvane
