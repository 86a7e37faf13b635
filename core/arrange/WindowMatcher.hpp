// Ties saved window descriptions (project members, layout slots) to live
// windows by resemblance: the application, the title, the working directory
// the title shows and, for saved frames, how close the window still is.
// Pure functions; titles follow Unicode rules (grapheme characters, Unicode
// letters and numbers, per-scalar case mapping, canonical equality).
#pragma once

#include "core/arrange/MatchTarget.hpp"
#include "core/arrange/MatchWindow.hpp"
#include "core/base/Uuid.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::WindowMatcher {

// Title words that say nothing about a window: shells, "login", "tmux",
// "ssh", "terminal", "default".
const std::set<std::string>& noiseWords();

// Target id -> window number, one to one except for `existing` pairs:
// 1. every `existing` pair whose target and window are both still listed
//    stays, whatever it scores now;
// 2. the other targets and windows are paired greedily by score (highest
//    first; ties to the earlier target, then the earlier window), only when
//    the score is at least `minimumScore`;
// 3. with `fillLeftovers`, the targets still unbound that have a frame are
//    paired with the windows still free by nearest frame (any application).
std::map<Uuid, std::uint32_t> match(const std::vector<MatchTarget>& targets,
                                    const std::vector<MatchWindow>& windows, double minimumScore,
                                    bool fillLeftovers, const std::map<Uuid, std::uint32_t>& existing = {});

// None when the two belong to different applications; otherwise the title
// similarity, raised to 0.9 when the window's title shows the target's
// directory, plus up to 0.05 for a saved frame near the window (at most 1.05).
std::optional<double> score(const MatchTarget& target, const MatchWindow& window);

// 1 for equal normalised titles; otherwise the Jaccard index of the tokens,
// raised to 0.8 when one normalised title contains the other (unless the
// shorter has fewer than 3 characters); 0 when either has no tokens.
double similarity(std::string_view a, std::string_view b);

// Lower case, window sizes ("80x24", "120 × 40") and separators (— – | · •)
// replaced by a space, a dash at the start of a word removed, runs of
// white space made one space, trimmed.
std::string normalize(std::string_view title);

// The words of the normalised title: runs of letters, numbers, ".", "_" and
// "-" longer than one character that are not noise words. Held in composed
// form, so canonically equal words are one element.
std::set<std::string> tokens(std::string_view title);

// Equal identifiers, or two identifiers of the same supported terminal
// application.
bool sameApp(std::string_view a, std::string_view b);

// The working-directory word a title shows: the last component of its first
// path ("~" or "/" and what follows up to white space, an em or en dash,
// "|", ":", "(" or ")"), lower-cased, "~" for the home folder; without a
// path, the text before the first " — " when it is one plain word (no space,
// no "@") that is no noise word. None otherwise.
std::optional<std::string> directory(std::string_view title);

} // namespace corvane::WindowMatcher
