#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Masks API-key shaped tokens and private-key blocks in a stream of output
// pieces. Secrets are overwritten in place with "*", one per secret byte, so
// lengths and offsets never change. A secret may be split over several
// pieces: the redactor carries just enough state to finish the job and says
// how many bytes of the previous piece must be masked after the fact.
//
// What a terminal shows is read as one such stream too, row after row: a
// row's text without its trailing blanks and then a line break, except that
// a row filled to its last column runs on into the next row with nothing
// between them, as a line the terminal wrapped itself would. So a secret is
// masked whole wherever its line breaks at the margin: wrapped by the
// terminal, moved to the next row by a line editor, or broken at the
// terminal's width by a program. (A token that begins right at the start of
// a row after a full row ending in a letter, digit, "-" or "_" reads as part
// of that word there, as it would on one long row; each stored line is
// still masked on its own as well.) The output bytes that drew the masked
// characters are masked in the raw output, whatever sequences, attributes,
// cursor moves or redraws stood between them: see the recorder's
// `ScreenSecrets`.
//
// A token starts a word: the byte before its prefix is no letter, digit, "-"
// or "_", so that "task-runner" holds no "sk-". An escape written as text
// ends a word as well, so that a key printed as a string's contents or a
// program's picture of a control character is found: a backslash and a
// string escape's letter ("\n", "\r", "\t", "\b", "\f", "\v", "\a", "\e"),
// "\x3d", "\u0022", an octal "\075", a caret escape ("^I" for a tab, as
// `cat -A` writes it) and a URL escape ("%3D"). Only these stand for a
// control or escaped character; a word that merely holds a prefix (a "\"
// before a word, "task-runner", "nask-") still holds no token. An escape cut
// by the end of a piece is carried into the next.
class SecretRedactor {
public:
    // Character classes of token bodies (ASCII only).
    enum class BodyClass { token, alnum, upperDigit };

    struct Pattern {
        std::string_view prefix;
        BodyClass body;
        std::int64_t minimum; // fewest body bytes that make a token
        std::int64_t keep;    // body bytes after the prefix left visible
    };

    // The published fixed beginnings of the services' keys and tokens, tried
    // in this order (longer prefixes that share a beginning come first).
    static constexpr std::array<Pattern, 22> patterns{{
        {"sk-ant-", BodyClass::token, 20, 0},       // Anthropic API key
        {"sk-proj-", BodyClass::token, 20, 0},      // OpenAI project API key
        {"sk-", BodyClass::token, 32, 0},           // OpenAI secret key, generic form
        {"ghp_", BodyClass::alnum, 30, 0},          // GitHub personal access token (classic)
        {"gho_", BodyClass::alnum, 30, 0},          // GitHub OAuth access token
        {"ghu_", BodyClass::alnum, 30, 0},          // GitHub user-to-server token
        {"ghs_", BodyClass::alnum, 30, 0},          // GitHub server-to-server token
        {"ghr_", BodyClass::alnum, 30, 0},          // GitHub refresh token
        {"github_pat_", BodyClass::token, 40, 0},   // GitHub fine-grained personal access token
        {"glpat-", BodyClass::token, 20, 0},        // GitLab personal access token
        {"AKIA", BodyClass::upperDigit, 16, 0},     // AWS access key ID, long-term
        {"ASIA", BodyClass::upperDigit, 16, 0},     // AWS access key ID, temporary
        {"AIza", BodyClass::token, 35, 0},          // Google API key
        {"xoxb-", BodyClass::token, 10, 0},         // Slack bot token
        {"xoxp-", BodyClass::token, 10, 0},         // Slack user token
        {"xapp-", BodyClass::token, 10, 0},         // Slack workspace app token
        {"sk_live_", BodyClass::alnum, 20, 0},      // Stripe live secret key
        {"sk_test_", BodyClass::alnum, 20, 0},      // Stripe test secret key
        {"rk_live_", BodyClass::alnum, 20, 0},      // Stripe live restricted key
        {"whsec_", BodyClass::alnum, 20, 0},        // Stripe webhook signing secret
        {"npm_", BodyClass::alnum, 30, 0},          // npm access token
        {"hf_", BodyClass::alnum, 30, 0},           // Hugging Face access token
    }};

    // Private-key blocks, PEM and OpenPGP armour alike: the opening of a
    // begin line, the ends of a begin line whose label names a private key
    // ("PRIVATE KEY-----", and "PRIVATE KEY BLOCK-----" for an OpenPGP
    // secret key), and the opening of an end line. Begin and end lines are
    // never masked.
    //
    // After a begin line, a block reads a line at a time (the rest of the
    // begin line is its first) and holds only while its lines look like a
    // key's. A line ends at a line feed or carriage return, or at one written
    // as "\n" or "\r" after any number of backslashes (a key in a string,
    // or in a string in a string), so a key in one string reads the same on
    // one long line as on the rows a terminal wraps it over. Escape sequences
    // pass whole and are no part of a line; "\t" is a blank; a backslash
    // goes on a run of key bytes ("\/" in escaped JSON). A key's line is
    // one that holds a key run: `longKeyRun` or more letters, digits, "+",
    // "/", "=" and masks in a row, with both cases of letters and a digit
    // (no digit needed from `plainKeyRun` bytes on) or a mask, and no more
    // than one "/" in eight (base64 has one in 64, a path one in six or
    // so). Whatever frames it (a quote or comment mark, a line number, a
    // file name, the quotes of a string, a table's rules) stands before
    // its first key run and stays; from that run on, every key byte of the
    // line is masked. A block holds on over:
    // - a key's line;
    // - before its first key's line, a header line ("Proc-Type:",
    //   "DEK-Info:", "Version:", "Comment:" in it), stored as it is;
    // - a blank line: no run of key bytes with a letter in it (a frame
    //   alone, a line number alone, masks alone);
    // - after a key's line, once each, the body's short last line and an
    //   armour checksum ("=" and four key bytes): a line whose run of key
    //   bytes starts where the last key's line's key run started (a column
    //   either way, for a line number that grew a digit), with no run with
    //   a letter after it. Masked from that run on.
    // The first other line ends the block and is read as ordinary output,
    // from its start (a begin line named in a sentence, a command, a path).
    // The block ends too:
    // - at the five hyphens that open its end line: what stood before them
    //   on their line is decided as a line, and ordinary reading goes on at
    //   the hyphens, so the rest of the end line is ordinary text and a
    //   begin line there opens a block of its own. Hyphens at the end of a
    //   piece are carried, so five split between two pieces still end it;
    // - once it has counted `keyBlockLimit` bytes, at the first byte that
    //   is not a key byte, which is read again as ordinary output (from the
    //   start of its line while that line is undecided).
    // A line is decided once it holds a key run (at that run's end, or at
    // the end of a piece that ends inside it), else when it ends, and only
    // then masked: a line that is no key's is never masked for having come
    // after a begin line, and tokens anywhere on a block's lines are masked
    // as they are elsewhere. A line still undecided at the end of a piece
    // is carried from its start (with the few bytes before it, which tell
    // whether a token there starts a word), when that is at most `maxCarry`
    // bytes, and read again whole with the next piece; a longer one is
    // decided on what it shows by then. Carrying the line rather than masking as it comes
    // keeps what is masked the same however the output is cut (a frame, a
    // command, a short run can only be told from a key's by the rest of
    // the line), and costs little: a key's line is decided within its first
    // `longKeyRun` key bytes, so only frames and short lines are carried.
    // While a line is carried `mightBeInsideSecret` holds, and the next piece
    // may mask its key run after the fact; when what it masks is followed by
    // more of the line (a short last line, then the rest of a string's
    // escape), those bytes are masked with it. A text read again with its
    // masks ends its blocks where it ended them before, as masks count as a
    // key run's bytes.
    static constexpr std::string_view beginKey = "-----BEGIN ";
    static constexpr std::string_view privateKeyMarker = "PRIVATE KEY-----";
    static constexpr std::string_view pgpPrivateKeyMarker = "PRIVATE KEY BLOCK-----";
    static constexpr std::string_view endKey = "-----END ";
    static constexpr std::string_view boundary = "-----";
    static constexpr std::int64_t longKeyRun = 16;
    static constexpr std::int64_t plainKeyRun = 40;
    static constexpr std::int64_t keyBlockLimit = 0x4000;

    static constexpr std::size_t maxCarry = 96;
    static constexpr std::uint8_t mask = '*';

    static bool inBody(BodyClass body, std::uint8_t byte);
    // Letters, digits, "-" and "_": token boundaries and the carry.
    static bool isWordByte(std::uint8_t byte);

    SecretRedactor() = default;

    // Masks one piece of output in place. Returns how many bytes immediately
    // before this piece (at the end of what earlier pieces delivered) must now
    // be masked as well (all of them: a frame's byte between a key block's
    // runs there is masked with them).
    std::int64_t redact(std::span<std::uint8_t> piece);

    // True while the output may end inside a token whose body is still too
    // short, or inside a key block's line not decided yet: a caller that
    // stores output can hold the tail back.
    bool mightBeInsideSecret() const { return carryHasPrefix_ || carryHoldsLine_; }
    // How many bytes at the end of the output so far are carried into the
    // next scan (at most `maxCarry`): the most a later piece can mask after
    // the fact.
    std::size_t carriedBytes() const { return carry_.size(); }
    // While `mightBeInsideSecret`, how many of the carried bytes are the
    // token's body so far (its prefix stays visible); else 0.
    std::size_t carriedBody() const;
    bool inPrivateKey() const { return inPrivateKey_; }
    // Nothing read so far bears on what follows: as a fresh redactor.
    bool holdsNothing() const { return carry_.empty() && !pendingPattern_ && !inPrivateKey_; }

    // A token prefix at a word start whose body is still too short to make a
    // token, for every pattern whose prefix stands there: what an edit may
    // yet turn into a token. Offsets of the prefix, and of the body's first
    // byte and the byte after it (body bytes of the first such pattern,
    // masks included, as a scan counts them).
    struct ShortToken {
        std::size_t prefix = 0;
        std::size_t body = 0;
        std::size_t end = 0;
        bool operator==(const ShortToken&) const = default;
    };
    // The short tokens of one text, in order, added to `into`.
    static void findShortTokens(std::span<const std::uint8_t> text, std::vector<ShortToken>& into);

    // A single line as a key block reads it, for a screen that shows a
    // key's lines without its begin line: whether it holds a key run (a
    // key's line), and whether it holds a private key's end line.
    static bool isKeyLine(std::string_view line);
    static bool holdsKeyEndLine(std::string_view line);
    // A redactor that reads what follows as the lines of a private key's
    // block, as after its begin line: it masks key lines' key bytes as a
    // block does, and ends where a block ends.
    static SecretRedactor insideKeyBlock();

    // One text with secrets masked, through a fresh redactor.
    static std::string redacting(std::string_view text);
    // The same for valid UTF-8 in place: masks only ever stand for ASCII
    // bytes, so the text stays valid and keeps its length.
    static void redactInPlace(std::string& text);

private:
    // What a key block has read of the line it reads.
    struct KeyLine {
        std::int64_t column = 0;  // its bytes so far, sequences left out
        bool key = false;         // a key run was read: key bytes are masked from here on
        std::int64_t keyFrom = 0; // the column of its first key run
        bool lettered = false;    // a run with a letter was read
        std::int64_t run = 0;     // key bytes of the run being read
        std::int64_t runColumn = 0;
        std::uint8_t runClasses = 0;
        std::int64_t runSlashes = 0;
        // Where the run starts and its last stretch of key bytes ends in the
        // buffer, while the line is undecided.
        std::size_t runFrom = 0;
        std::size_t runEnd = 0;
        // A run where the last key run started, that may be the body's short
        // last line or its checksum, and whether a run with a letter came after it.
        std::optional<std::size_t> last;
        bool lastIsChecksum = false;
        bool letteredAfterLast = false;
    };
    // What a key block knows of the lines it read, and of the line it reads.
    struct KeyBlock {
        std::int64_t bytes = 0;     // since the begin line
        bool body = false;          // a key's line was read
        std::int64_t keyColumn = 0; // where the last key's line's key run started
        bool shortLine = false;     // the body's short last line was read
        bool checksum = false;
        std::uint8_t escape = 0; // 0 none, 1 after ESC, 2 inside ESC [ ...
        bool afterBackslash = false;
        KeyLine line;
    };

    // What a key block's line turned out to be: a key's line, the body's
    // short last line or checksum (masked), a line the block holds on over
    // as it is (a header, a blank line), or another line, which ends it.
    enum class LineKind { key, masked, kept, other };

    // Reads the buffer from `from` on: the bytes before are what a line
    // carried was preceded by.
    void scan(std::span<std::uint8_t> buffer, std::size_t from = 0);
    // Masks the tokens whose prefixes start in [from, to), wherever their bodies end.
    static void maskTokensFrom(std::span<std::uint8_t> buffer, std::size_t from, std::size_t to);
    // Reads a key block from i; returns where ordinary reading goes on (the
    // end of the buffer while the block is open).
    std::size_t readKeyBlock(std::span<std::uint8_t> buffer, std::size_t i);
    // Whether the run being read is a key run already.
    bool runIsKey() const;
    // The run just read is decided, as far as its line allows.
    void endRun(std::span<std::uint8_t> buffer);
    // The line (or what stands before an end line) that ends at i is decided.
    LineKind decideLine(std::span<std::uint8_t> buffer, std::size_t end);
    // The line that ends at i is decided; false when it ends the block.
    bool endLine(std::span<std::uint8_t> buffer, std::size_t i);
    // The buffer ends inside the block: the line is carried or decided; false
    // when it ends the block.
    bool blockPieceEnds(std::span<std::uint8_t> buffer, std::size_t stoppedAt);
    void startLine(std::size_t at);
    // Opens a key block when a begin line with its marker in reach stands at
    // i, and moves i past the marker.
    bool opensKeyBlock(std::span<const std::uint8_t> buffer, std::size_t& i);
    void keepCarry(std::span<const std::uint8_t> buffer);

    bool inPrivateKey_ = false;
    KeyBlock block_;
    // What the block had read as its line began (the rest of it holds
    // over a line).
    struct LineStart {
        std::int64_t bytes = 0;
        std::uint8_t escape = 0;
        bool afterBackslash = false;
    };
    LineStart atLineStart_;
    std::size_t lineStart_ = 0; // in the buffer being read
    // The whole output is in hand: what would be carried is decided.
    bool lastPiece_ = false;
    std::optional<std::size_t> pendingPattern_;
    std::vector<std::uint8_t> carry_;
    bool carryHasPrefix_ = false;
    // Where the carried prefix stands, and its size.
    std::size_t carriedPrefixAt_ = 0;
    std::size_t carriedPrefix_ = 0;
    bool carryHoldsLine_ = false;
    std::size_t carriedContext_ = 0; // bytes before the carried line, carried too
};

} // namespace corvane
