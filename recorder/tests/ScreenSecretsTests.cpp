#include "recorder/ScreenSecrets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Output and the offsets of the bytes in it that draw characters of a
// secret's body, each time they are drawn.
struct Drawing {
    std::string bytes;
    std::vector<std::uint64_t> secretBytes;

    Drawing& text(std::string_view more) {
        bytes += more;
        return *this;
    }
    // Characters [from, to) of the secret.
    Drawing& key(const TestSecret& secret, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (k >= secret.visible) secretBytes.push_back(bytes.size());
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
    };
    return all;
}

// The bytes that drew the characters of a secret are masked every time they
// drew them, whether the screen is read after each byte or only at the end.
TEST(ScreenSecrets, EveryByteThatDrewACharacterOfASecretIsMaskedHoweverOftenItsCellWasDrawn) {
    for (const Redraw& redraw : redraws()) {
        for (const TestSecret& secret : testing::testSecrets()) {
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
                EXPECT_EQ(masked, drawing.secretBytes);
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
