/*
 * Scores how well saved targets resemble live windows and turns the scores into bindings. Titles
 * are normalised first, then compared by their words and by containment; a directory read from the
 * raw title and the distance between frames can raise the result. The match function works out
 * each title form once, collects the candidate pairs, and hands them out from the best down. A
 * result map and a set of taken windows carry the bindings from one stage to the next, so later
 * stages see only what earlier ones left free.
 */
#include "core/arrange/WindowMatcher.hpp"

#include "core/arrange/LayoutEngine.hpp"
#include "core/arrange/TerminalApp.hpp"
#include "core/base/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corvane::WindowMatcher {

namespace {

const Regex& sizePattern() {
    // The word boundaries keep "0x1f" whole, because a letter follows the 1.
    static const Regex r(R"(\b\d+\s*[×x]\s*\d+\b)");
    return r;
}
const Regex& dashBeforeWordPattern() {
    // The lookahead leaves the word itself unmatched, and the group captures the white space
    // before the dash so that the replacement can put it back. "a-b" is untouched.
    static const Regex r(R"((^|\s)-(?=\w))");
    return r;
}
const Regex& separatorPattern() {
    static const Regex r("[—–|·•]+");
    return r;
}
const Regex& whitespacePattern() {
    static const Regex r(R"(\s+)");
    return r;
}
const Regex& pathPattern() {
    // Not anchored to a word start: in "src/app" the match begins at the slash and gives "/app".
    static const Regex r(R"((~|/)[^\s—–|:()]*)");
    return r;
}

bool isNoiseWord(const std::string& word) {
    // Composed first, because the set compares bytes and a decomposed spelling would miss its
    // entry.
    return noiseWords().contains(nfc(word));
}

// Whether one of the text's characters is exactly `c` (a character with a
// combining mark is a different character).
bool containsCharacter(std::string_view text, std::string_view c) {
    for (std::string_view ch : characters(text))
        if (ch == c) return true;
    return false;
}

bool isTokenCharacter(std::string_view ch) {
    if (ch == "." || ch == "_" || ch == "-") return true;
    // The first scalar decides for the whole character, so a letter followed by combining marks
    // still counts as a letter.
    const std::u32string scalars = unicodeScalars(ch);
    return !scalars.empty() && (isAlphabetic(scalars.front()) || isNumeric(scalars.front()));
}

// Holds positions in the target and window lists rather than ids, so that equal scores can be
// settled by list order.
struct Candidate {
    double score;
    std::size_t target;
    std::size_t window;
};

} // namespace

const std::set<std::string>& noiseWords() {
    static const std::set<std::string> words{"zsh",   "bash", "fish", "sh",       "nu",     "pwsh",
                                             "login", "tmux", "ssh",  "terminal", "default"};
    return words;
}

std::string normalize(std::string_view title) {
    // Lower-casing comes first because the size pattern knows only the small x; "80X24" would
    // otherwise survive. White space is collapsed after the other replacements, since they insert
    // spaces. "-zsh — 80X24" loses its size, then the dash, then the separator, and ends as "zsh".
    std::string s = lowercased(title);
    s = sizePattern().replaceAll(s, " ");
    s = dashBeforeWordPattern().replaceAll(s, "$1");
    s = separatorPattern().replaceAll(s, " ");
    s = whitespacePattern().replaceAll(s, " ");
    return std::string(trimmingSpacesAndTabs(s));
}

namespace {

// The words of an already normalised title.
std::set<std::string> tokensOfNormalized(std::string_view normalized) {
    std::set<std::string> out;
    std::string run;
    std::size_t runLength = 0;
    // Closes the current run. The length counts characters, not bytes, so a lone "é" is dropped
    // like a lone "e".
    const auto finish = [&] {
        if (runLength > 1 && !isNoiseWord(run)) out.insert(nfc(run));
        run.clear();
        runLength = 0;
    };
    for (std::string_view ch : characters(normalized)) {
        if (isTokenCharacter(ch)) {
            run += ch;
            ++runLength;
        } else {
            finish();
        }
    }
    // A title may end inside a word, and no separator has closed that run yet.
    finish();
    return out;
}

// What the title comparison needs of one title. Matching compares every
// target with every window, so each title is worked out once, not per pair.
struct TitleForm {
    std::string normalized;
    std::set<std::string> tokens;
    std::size_t length; // characters of the normalised title
};

TitleForm titleForm(std::string_view title) {
    std::string normalized = normalize(title);
    std::set<std::string> words = tokensOfNormalized(normalized);
    // Measured before the return statement moves the string away.
    const std::size_t length = characterCount(normalized);
    return {std::move(normalized), std::move(words), length};
}

double similarityOf(const TitleForm& a, const TitleForm& b) {
    // Tested before the tokens, so two empty titles, or two that hold only "zsh", still score 1.
    if (canonicallyEqual(a.normalized, b.normalized)) return 1.0;
    // Also keeps the division below from becoming 0/0 when neither title has tokens.
    if (a.tokens.empty() || b.tokens.empty()) return 0;
    std::size_t common = 0;
    for (const auto& t : a.tokens)
        common += b.tokens.contains(t) ? 1 : 0;
    // Shared words over distinct words: "make app" and "make test" share one of three, about 0.33.
    const double j =
        static_cast<double>(common) / static_cast<double>(a.tokens.size() + b.tokens.size() - common);
    if (std::min(a.length, b.length) < 3) return j;
    // "vim" against "vim notes" has an index of 0.5 and is raised to 0.8. The length test above
    // keeps one or two characters, which occur inside many titles, from earning this.
    if (containsCanonically(a.normalized, b.normalized) || containsCanonically(b.normalized, a.normalized))
        return std::max(0.8, j);
    return j;
}

} // namespace

std::set<std::string> tokens(std::string_view title) {
    return tokensOfNormalized(normalize(title));
}

double similarity(std::string_view a, std::string_view b) {
    return similarityOf(titleForm(a), titleForm(b));
}

bool sameApp(std::string_view a, std::string_view b) {
    // Lets applications outside the terminal table match themselves; the table is needed only for
    // differing identifiers.
    if (canonicallyEqual(a, b)) return true;
    const auto appA = TerminalApp::app(a);
    const auto appB = TerminalApp::app(b);
    return appA && appB && appA->id == appB->id;
}

std::optional<std::string> directory(std::string_view title) {
    if (const auto found = pathPattern().firstMatch(title)) {
        // A view into the title that is narrowed in place. "~/src/App/" loses its last slash and
        // gives "app". With no slash left, rfind returns npos, and adding 1 wraps to 0, so the
        // whole piece is kept.
        std::string_view path = found->text;
        while (!path.empty() && path.front() == '/')
            path.remove_prefix(1);
        while (!path.empty() && path.back() == '/')
            path.remove_suffix(1);
        if (path.empty() || path == "~") return "~";
        // Trimmed of slashes and not empty, so the last piece is not empty.
        return lowercased(path.substr(path.rfind('/') + 1));
    }
    const std::size_t separator = title.find(" — ");
    if (separator == std::string_view::npos) return std::nullopt;
    std::string_view word = trimmingSpacesAndTabs(title.substr(0, separator));
    // Login shells put a dash before their name. Comparing the whole character first means that a
    // dash with a combining mark is not cut in half.
    if (const auto chars = characters(word); !chars.empty() && chars.front() == "-") word.remove_prefix(1);
    if (word.empty() || containsCharacter(word, " ") || containsCharacter(word, "@")) return std::nullopt;
    std::string lower = lowercased(word);
    if (isNoiseWord(lower)) return std::nullopt;
    return lower;
}

namespace {

// A window as scoring sees it: its title worked out and the directory the
// title shows.
struct WindowForm {
    TitleForm title;
    std::optional<std::string> directory;
};

WindowForm windowForm(const MatchWindow& window) {
    return {titleForm(window.title), directory(window.title)};
}

std::optional<double> scoreOf(const MatchTarget& target, const TitleForm& targetTitle,
                              const MatchWindow& window, const WindowForm& shown) {
    if (!sameApp(target.bundleID, window.bundleID)) return std::nullopt;
    // A title similarity of 0.5 with a matching directory becomes 0.9; a frame whose centre is
    // 1500 points away then adds 0.025, giving 0.925. From 3000 points on, distance adds nothing.
    double s = similarityOf(targetTitle, shown.title);
    if (target.directory && shown.directory && canonicallyEqual(*shown.directory, *target.directory))
        s = std::max(s, 0.9);
    if (target.frame) {
        const Point a = target.frame->center();
        const Point b = window.frame.center();
        const double dx = a.x - b.x;
        const double dy = a.y - b.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        s += (1 - std::min(1.0, d / 3000)) * 0.05;
    }
    return s;
}

} // namespace

std::optional<double> score(const MatchTarget& target, const MatchWindow& window) {
    return scoreOf(target, titleForm(target.title), window, windowForm(window));
}

std::map<Uuid, std::uint32_t> match(const std::vector<MatchTarget>& targets,
                                    const std::vector<MatchWindow>& windows, double minimumScore,
                                    bool fillLeftovers, const std::map<Uuid, std::uint32_t>& existing) {
    std::map<Uuid, std::uint32_t> result;
    std::set<std::uint32_t> taken;
    const auto listedTarget = [&](const Uuid& id) {
        return std::any_of(targets.begin(), targets.end(), [&](const MatchTarget& t) { return t.id == id; });
    };
    const auto listedWindow = [&](std::uint32_t id) {
        return std::any_of(windows.begin(), windows.end(), [&](const MatchWindow& w) { return w.id == id; });
    };
    // Kept pairs enter both collections before any scoring, which takes their targets and windows
    // out of the later stages.
    for (const auto& [target, window] : existing) {
        if (listedTarget(target) && listedWindow(window)) {
            result.emplace(target, window);
            taken.insert(window);
        }
    }

    // Runs parallel to the window list, so one index serves both.
    std::vector<WindowForm> windowForms;
    windowForms.reserve(windows.size());
    for (const auto& w : windows)
        windowForms.push_back(windowForm(w));
    std::vector<Candidate> candidates;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        if (result.contains(targets[t].id)) continue;
        const TitleForm targetTitle = titleForm(targets[t].title);
        for (std::size_t w = 0; w < windows.size(); ++w) {
            if (taken.contains(windows[w].id)) continue;
            const auto s = scoreOf(targets[t], targetTitle, windows[w], windowForms[w]);
            // A pair from different applications has no score and is left out even when the
            // minimum is zero or negative.
            if (s && *s >= minimumScore) candidates.push_back({*s, t, w});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.target != b.target) return a.target < b.target;
        return a.window < b.window;
    });
    for (const auto& c : candidates) {
        const Uuid& target = targets[c.target].id;
        const std::uint32_t window = windows[c.window].id;
        // A better pair has already used one side. With scores A-1 0.95, B-1 0.9 and B-2 0.8, A
        // takes window 1, B-1 is passed over, and B gets window 2.
        if (result.contains(target) || taken.contains(window)) continue;
        result.emplace(target, window);
        taken.insert(window);
    }
    if (!fillLeftovers) return result;

    // Whatever is left is paired by place alone.
    std::vector<const MatchTarget*> freeTargets;
    // Filled in step with the free targets, as the current frames are with the free windows; the
    // assignment below returns positions in these lists, so both lists of a pair must skip the
    // same entries.
    std::vector<Rect> slotFrames;
    for (const auto& t : targets) {
        if (result.contains(t.id) || !t.frame) continue;
        freeTargets.push_back(&t);
        slotFrames.push_back(*t.frame);
    }
    std::vector<const MatchWindow*> freeWindows;
    std::vector<Rect> currentFrames;
    for (const auto& w : windows) {
        if (taken.contains(w.id)) continue;
        freeWindows.push_back(&w);
        currentFrames.push_back(w.frame);
    }
    if (freeTargets.empty() || freeWindows.empty()) return result;
    for (const auto& [w, t] : LayoutEngine::assign(currentFrames, slotFrames, {}))
        result.insert_or_assign(freeTargets.at(static_cast<std::size_t>(t))->id,
                                freeWindows.at(static_cast<std::size_t>(w))->id);
    return result;
}

} // namespace corvane::WindowMatcher
