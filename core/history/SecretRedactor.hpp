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

    // PEM encapsulation boundaries: the opening of a begin line, the end of a
    // begin line whose label names a private key, and the opening of an end
    // line. The begin line itself is never masked.
    //
    // In a key block every letter, digit, "+", "/" and "=" is masked (a mask
    // read again counts as one) and every other byte passes as it is: line
    // breaks, blanks, colour sequences, and whatever a program writes around
    // the key's lines (a quote or comment mark, a line number, a file name,
    // the quotes and escapes of a string, box drawing). Such characters that
    // are key bytes are masked with the body: "//" and "+" become "**" and
    // "*", as the digits of a line number always did. A line of the block
    // ends at a line feed or carriage return, or at one written as "\n" or
    // "\r" after any number of backslashes (a key in a string, or in a string
    // in a string); "\t" is a blank, and a backslash goes on a run of key
    // bytes ("\/" in escaped JSON). So a key in one string reads the same on
    // one long line as on the rows a terminal wraps it over. What a block has
    // read of its current line is kept from piece to piece: only the hyphens
    // below are carried. The block ends:
    // - at the five hyphens that open its end line: no other line of a key
    //   block holds them, and a block shown a character at a time has them
    //   before the rest of "-----END " arrives, which must not be masked
    //   meanwhile. Ordinary reading goes on at the hyphens, so the rest of
    //   the end line is ordinary text and a begin line there opens a block of
    //   its own. Hyphens at the end of a piece inside a key block are
    //   carried, so five split between two pieces still end it;
    // - with no end line, after the first line of words: a line with two
    //   words that only blanks part (a word being a run of key bytes that
    //   holds a letter or a mask) and no run of `longKeyRun` key bytes. That
    //   line is masked itself, the ones after it are not. A key's lines hold
    //   one long run whatever their frame, and header lines
    //   ("Proc-Type: 4,ENCRYPTED") join their words with other characters,
    //   so neither ends a block. Until a line of words comes, what follows a
    //   block cut short is masked (a prompt with a one-word command, a list
    //   of one name a line). A text read again with its masks ends its
    //   blocks where it ended them before or sooner, never later;
    // - once it has counted `keyBlockLimit` bytes, at the first byte that is
    //   not a key byte, which is read again as ordinary output.
    static constexpr std::string_view beginKey = "-----BEGIN ";
    static constexpr std::string_view privateKeyMarker = "PRIVATE KEY-----";
    static constexpr std::string_view endKey = "-----END ";
    static constexpr std::string_view boundary = "-----";
    static constexpr std::int64_t longKeyRun = 16;
    static constexpr std::int64_t keyBlockLimit = 0x4000;

    static constexpr std::size_t maxCarry = 96;
    static constexpr std::uint8_t mask = '*';

    static bool inBody(BodyClass body, std::uint8_t byte);
    // Letters, digits, "-" and "_": token boundaries and the carry.
    static bool isWordByte(std::uint8_t byte);

    SecretRedactor() = default;

    // Masks one piece of output in place. Returns how many bytes immediately
    // before this piece (at the end of what earlier pieces delivered) must now
    // be masked as well.
    std::int64_t redact(std::span<std::uint8_t> piece);

    // True while the output may end inside a token whose body is still too
    // short: a caller that stores output can hold the tail back.
    bool mightBeInsideSecret() const { return carryHasPrefix_; }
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

    // One text with secrets masked, through a fresh redactor.
    static std::string redacting(std::string_view text);
    // The same for valid UTF-8 in place: masks only ever stand for ASCII
    // bytes, so the text stays valid and keeps its length.
    static void redactInPlace(std::string& text);

private:
    // What a key block's current line has shown: whether it is a line of words.
    class KeyLine {
    public:
        // `count` key bytes, `letter` when one of them is a letter.
        void keyBytes(std::int64_t count, bool letter);
        void blank();
        void other();
        // The line ends; true when it was a line of words. A new line begins.
        bool ends();

    private:
        std::int64_t run_ = 0; // key bytes since the last other byte
        bool runHasLetter_ = false;
        bool blanksAfterWord_ = false; // only blanks since a word
        bool wordBefore_ = false;      // the run follows a word and blanks
        bool words_ = false;
        bool longRun_ = false;
    };

    void scan(std::span<std::uint8_t> buffer);
    // Reads a key block from i; returns where ordinary reading goes on (the
    // end of the buffer while the block is open).
    std::size_t readKeyBlock(std::span<std::uint8_t> buffer, std::size_t i);
    // Opens a key block when a begin line with its marker in reach stands at
    // i, and moves i past the marker.
    bool opensKeyBlock(std::span<const std::uint8_t> buffer, std::size_t& i);
    void keepCarry(std::span<const std::uint8_t> buffer);

    bool inPrivateKey_ = false;
    std::int64_t privateKeyBytes_ = 0;
    std::int64_t escapeState_ = 0; // 0 none, 1 after ESC, 2 inside ESC [ ...
    bool afterBackslash_ = false;  // in a key block
    KeyLine keyLine_;
    std::optional<std::size_t> pendingPattern_;
    std::vector<std::uint8_t> carry_;
    bool carryHasPrefix_ = false;
};

} // namespace corvane
