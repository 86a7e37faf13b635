/*
 * Checks the block put into a user's start-up file and the script it loads, first as text and then
 * in a real zsh. The text tests compare ShellHook's results with strings spelled out here;
 * blockText and legacyBlock supply the two forms of the block. The zsh tests write their files
 * into a fresh TempFolder, start a shell through std::system, and judge it by its exit status and
 * by the marker files it leaves behind. They are skipped where zsh can't be run.
 */
#include "core/history/ShellHook.hpp"

#include "core/history/tests/HistoryTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace corvane {
namespace {

using testing::TempFolder;

// Both constants also appear literally inside blockText and the expected texts below, so a change
// here has to be made there too.
const std::string brand = "Corvane";
const std::string hook = "/home/bob/.local/share/Corvane/History/zsh-hook.zsh";

// Spelled out instead of built with ShellHook::quote, so a mistake in quoting can't hide in the
// expected value. The line tests the path, opens it without following a link or blocking, then
// tests the open descriptor again and sources from that descriptor. The second test looks at the
// very file that will be read, so a swap after the first one has no effect. The descriptor is
// closed unless ignorebraces is set, and its variable is unset either way.
std::string blockText() {
    return "# >>> Corvane session history >>>\n"
           "# Added by Corvane (Settings \u203a Session history). Turning session history off removes these "
           "lines.\n"
           "[[ -f '/home/bob/.local/share/Corvane/History/zsh-hook.zsh' && -O "
           "'/home/bob/.local/share/Corvane/History/zsh-hook.zsh' ]] && zmodload -F zsh/system b:sysopen "
           "2>/dev/null && sysopen -r -o cloexec,nofollow,nonblock -u __cv_fd "
           "'/home/bob/.local/share/Corvane/History/zsh-hook.zsh' 2>/dev/null && { [[ -f /dev/fd/$__cv_fd && "
           "-O /dev/fd/$__cv_fd ]] && source /dev/fd/$__cv_fd; [[ -o ignorebraces ]] || exec {__cv_fd}<&-; "
           "unset __cv_fd; }\n"
           "# <<< Corvane session history <<<";
}

// The block as releases before this one wrote it: it sourced whatever stood
// at the path.
std::string legacyBlock(const std::string& hookPath) {
    // Hides the constant of the same name, so the block names the path given. Quoting lets that
    // path contain an apostrophe.
    const std::string hook = ShellHook::quote(hookPath);
    return "# >>> Corvane session history >>>\n"
           "# Added by Corvane (Settings \u203a Session history). Turning session history off removes these "
           "lines.\n"
           "[[ -r " +
           hook + " ]] && source " + hook + "\n# <<< Corvane session history <<<";
}

TEST(ShellHookTest, QuoteMarkersAndBlock) {
    EXPECT_EQ(ShellHook::quote("/usr/bin/x y"), "'/usr/bin/x y'");
    // A single quote can't stand inside single quotes: the string is closed after `a`, an escaped
    // quote follows, and a new string opens for `b`.
    EXPECT_EQ(ShellHook::quote("a'b"), "'a'\\''b'");
    EXPECT_EQ(ShellHook::quote(""), "''");
    // Inside single quotes the shell expands nothing, so the dollar sign, backquotes, double
    // quotes and line feed stay as they are.
    EXPECT_EQ(ShellHook::quote("$HOME `x` \"q\"\n"), "'$HOME `x` \"q\"\n'");
    // The length 3 is needed: built from the literal alone, the string would end before the NUL
    // and nothing would throw.
    EXPECT_THROW(ShellHook::quote(std::string("a\0b", 3)), std::invalid_argument);

    auto markers = ShellHook::blockMarkers("Corvane");
    EXPECT_EQ(markers.begin, "# >>> Corvane session history >>>");
    EXPECT_EQ(markers.end, "# <<< Corvane session history <<<");
    EXPECT_EQ(ShellHook::block(brand, hook), blockText());

    // The four paths are the history folder plus a fixed name; the recorder's own path plays no
    // part in them.
    ShellHook::Paths paths{"/opt/Corvane/corvane-rec", "/home/bob/History"};
    EXPECT_EQ(paths.database(), "/home/bob/History/History.sqlite");
    EXPECT_EQ(paths.enabledFlag(), "/home/bob/History/enabled");
    EXPECT_EQ(paths.pausedFlag(), "/home/bob/History/paused");
    EXPECT_EQ(paths.excludeFile(), "/home/bob/History/exclude");
}

TEST(ShellHookTest, InstallAndRemove) {
    const std::string b = blockText();
    struct Case {
        const char* name;
        std::string text;
        std::string installed;
        bool changed;
        std::string removed; // of the given text
        bool found;
    };
    // Installing takes out the blocks already there and puts one at the top, with a blank line
    // before any remaining text. Removing takes out the first block only, with its line end and
    // one blank line: `x`, block, two blank lines, `y` becomes `x`, one blank line, `y`. A block
    // at the very end without a line feed takes the line feed before it along, so `x` is left
    // without one. Markers match despite surrounding spaces, tabs and carriage returns.
    const Case cases[] = {
        {"empty file", "", b + "\n", true, "", false},
        {"no final line feed", "alias ll='ls -l'", b + "\n\nalias ll='ls -l'", true, "alias ll='ls -l'",
         false},
        {"other content", "export A=1\n", b + "\n\nexport A=1\n", true, "export A=1\n", false},
        {"installed twice", b + "\n\nexport A=1\n", b + "\n\nexport A=1\n", false, "export A=1\n", true},
        {"only the block", b + "\n", b + "\n", false, "", true},
        {"markers with spaces and CRLF",
         "# >>> Corvane session history >>>  \r\nold\r\n\t# <<< Corvane session history <<<\r\n\r\nexport "
         "A=1\r\n",
         b + "\n\nexport A=1\r\n", true, "export A=1\r\n", true},
        {"one blank line goes with the block", "x\n" + b + "\n\n\ny\n", b + "\n\nx\n\ny\n", true, "x\n\ny\n",
         true},
        {"block at the end keeps the final line feed", "x\n" + b + "\n", b + "\n\nx\n", true, "x\n", true},
        {"block at the end without a line feed", "x\n" + b, b + "\n\nx", true, "x", true},
        {"begin without end is no block", "# >>> Corvane session history >>>\nx\n",
         b + "\n\n# >>> Corvane session history >>>\nx\n", true, "# >>> Corvane session history >>>\nx\n",
         false},
        {"end before begin is no block",
         "# <<< Corvane session history <<<\n# >>> Corvane session history >>>\n",
         b + "\n\n# <<< Corvane session history <<<\n# >>> Corvane session history >>>\n", true,
         "# <<< Corvane session history <<<\n# >>> Corvane session history >>>\n", false},
        {"another brand's block stays", "# >>> Other session history >>>\n# <<< Other session history <<<\n",
         b + "\n\n# >>> Other session history >>>\n# <<< Other session history <<<\n", true,
         "# >>> Other session history >>>\n# <<< Other session history <<<\n", false},
        {"every earlier block goes when installing",
         legacyBlock("/tmp/old/zsh-hook.zsh") + "\n\nx\n" + b + "\n", b + "\n\nx\n", true, "x\n" + b + "\n",
         true},
    };
    for (const auto& c : cases) {
        auto installed = ShellHook::install(c.text, brand, hook);
        EXPECT_EQ(installed.text, c.installed) << c.name;
        EXPECT_EQ(installed.changed, c.changed) << c.name;
        EXPECT_TRUE(ShellHook::isInstalled(installed.text, brand)) << c.name;
        // Installing again must change nothing, or repeated installs would keep growing or
        // rewriting the user's file.
        auto again = ShellHook::install(installed.text, brand, hook);
        EXPECT_EQ(again.text, installed.text) << c.name;
        EXPECT_FALSE(again.changed) << c.name;

        auto removed = ShellHook::remove(c.text, brand);
        EXPECT_EQ(removed.text, c.removed) << c.name;
        EXPECT_EQ(removed.found, c.found) << c.name;
        // isInstalled and remove have to agree on what counts as a block, including a begin marker
        // without an end.
        EXPECT_EQ(ShellHook::isInstalled(c.text, brand), c.found) << c.name;
    }
}

std::string withCarriageReturns(const std::string& text) {
    std::string result;
    // Expects plain line feeds: a text that already had `\r\n` would get a second carriage return.
    // Both branches build a std::string because the conditional needs one common type.
    for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

// Every block is brought to this release's form where it stands, or taken
// out with one blank line after it; the text around it stays byte for byte,
// and the hook its line names (in either form) is what the choice is given.
TEST(ShellHookTest, RenewingBringsEveryBlockToTheCurrentFormInPlace) {
    // The apostrophe makes the quoted path differ from the real one, so renew has to undo the
    // quoting to report the right name.
    const std::string other = "/tmp/shared/it's/Corvane/History/zsh-hook.zsh";
    const std::string b = blockText();
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::optional<std::string>> named; // what each block names, in order
        std::string renewed;                            // each made a block for `hook`
        std::string takenOut;                           // each taken out
    };
    // In the case with carriage returns, the renewed block and its line end use plain line feeds,
    // while the blank line after it keeps its `\r\n` as part of the user's text. Taking that block
    // out removes both line ends, which leaves `x` first. An edited block still counts as a block,
    // but names no hook.
    const std::vector<Case> cases{
        {"an earlier release's block between the user's lines",
         "a\r\n" + legacyBlock(hook) + "\n\nb\r\n",
         {hook},
         "a\r\n" + b + "\n\nb\r\n",
         "a\r\nb\r\n"},
        {"a block for another data folder, at the end without a line feed",
         "a\n" + legacyBlock(other),
         {other},
         "a\n" + b,
         "a"},
        {"the current block for another folder, at the end",
         ShellHook::install("a\n", brand, other).text,
         {other},
         b + "\n\na\n",
         "a\n"},
        {"the current block", b + "\n", {hook}, b + "\n", ""},
        {"two blocks, one with carriage returns",
         withCarriageReturns(legacyBlock(other)) + "\r\n\r\nx\n" + b + "\n\n\ny\n",
         {other, hook},
         b + "\n\r\nx\n" + b + "\n\n\ny\n",
         "x\n\ny\n"},
        {"a block whose line was edited names no hook",
         "# >>> Corvane session history >>>\nsource ~/x\n# <<< Corvane session history <<<\n",
         {std::nullopt},
         b + "\n",
         ""},
        {"a begin marker without an end is no block",
         "x\n# >>> Corvane session history >>>\n",
         {},
         "x\n# >>> Corvane session history >>>\n",
         "x\n# >>> Corvane session history >>>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<std::string>> named;
        const auto renewed = ShellHook::renew(c.text, brand, [&](const std::optional<std::string>& path) {
            // Records what renew passes for each block, so the comparison below checks the number
            // and order of the calls as well as the paths.
            named.push_back(path);
            return std::optional<std::string>(hook);
        });
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(renewed.text, c.renewed);
        // `changed` must be true exactly when the text differs; a block already in the current
        // form for the same hook reports no change.
        EXPECT_EQ(renewed.changed, c.renewed != c.text);
        const auto takenOut = ShellHook::removeEvery(c.text, brand);
        EXPECT_EQ(takenOut.text, c.takenOut);
        EXPECT_EQ(takenOut.found, !c.named.empty());
        // A block kept for the hook it names stays where it is, in the current form.
        const auto kept =
            ShellHook::renew(c.text, brand, [](const std::optional<std::string>& path) { return path; });
        // This test occurs only in the earlier form, so its absence shows that no such block is
        // left. Where the block names no hook, the choice returns no path.
        EXPECT_EQ(kept.text.find("[[ -r "), std::string::npos) << kept.text;
    }
}

// Compares the whole script byte for byte, so an edit to its wording or spacing has to be repeated
// here. The script has two branches. With CORVANE_REC_SESSION set, the shell gets the helper
// function and reloads its terminal integration. Otherwise, if the long condition holds, exec
// replaces the shell with the recorder, which starts zsh again. The first branch never reaches
// that exec, so a shell in a recorded session doesn't start another recording.
TEST(ShellHookTest, ScriptGoldenText) {
    ShellHook::Paths paths{"/opt/Corvane.app/Contents/Helpers/corvane-rec",
                           "/home/bob/.local/share/Corvane/History"};
    // The raw string ends at the first closing parenthesis followed by a double quote. Should the
    // script ever contain that pair, the literal needs a delimiter of its own.
    const std::string expected =
        R"(# Corvane session history: generated by Corvane, rewritten on every launch. Don't edit.
# Records what this terminal shows into Corvane's local history (/home/bob/.local/share/Corvane/History/History.sqlite).
# Skip one terminal: CORVANE_NO_RECORD=1. Pause or turn off: Corvane › Settings › Session history.
if [[ -n $CORVANE_REC_SESSION ]]; then
  # Inside a recorded session: `corvane-history pause|resume|status` for just this terminal.
  corvane-history() { '/opt/Corvane.app/Contents/Helpers/corvane-rec' "$@" }
  # Ghostty and iTerm2 load their shell integration before .zshrc, in the shell that started the
  # recorder: load it again here (it was noted below).
  if [[ -n $CORVANE_REC_INTEGRATION ]]; then
    for __cv_file in ${(s.:.)CORVANE_REC_INTEGRATION}; do
      [[ -r $__cv_file ]] && { builtin autoload -Uz -- $__cv_file; ${__cv_file:t}; builtin unfunction -- ${__cv_file:t} } 2>/dev/null
    done
    unset __cv_file CORVANE_REC_INTEGRATION
  fi
elif [[ -o interactive && -z ${ZSH_EXECUTION_STRING-} && -z ${ZSH_SCRIPT-} && -t 0 && -t 1 \
        && -z $CORVANE_NO_RECORD && $TERM != dumb && -z $INSIDE_EMACS && $TERM_PROGRAM != vscode \
        && -z $VSCODE_PID && -z $JETBRAINS_INTELLIJ_ZSH_DIR && -x '/opt/Corvane.app/Contents/Helpers/corvane-rec' \
        && -e '/home/bob/.local/share/Corvane/History'/enabled && ! -e '/home/bob/.local/share/Corvane/History'/paused ]] && '/opt/Corvane.app/Contents/Helpers/corvane-rec' check 2>/dev/null; then
  # (`check` proves the recorder actually runs, so a damaged app means an unrecorded shell, not a
  # terminal that closes at once. `zsh -i -c …` and `zsh -i script` are left alone: they run a command.
  # The shinstdin option can't tell them apart: it reads as off while .zshrc runs, in every shell.)
  if [[ ${SHELL:t} == zsh && -x $SHELL ]]; then __cv_zsh=$SHELL; else __cv_zsh=${commands[zsh]:-/bin/zsh}; fi
  builtin zmodload zsh/parameter 2>/dev/null
  export CORVANE_REC_INTEGRATION=${functions_source[_ghostty_deferred_init]:-}:${functions_source[iterm2_prompt_mark]:-}
  # A login shell stays a login shell (.zlogin runs, `logout` works).
  if [[ -o login ]]; then __cv_mode=-il; else __cv_mode=-i; fi
  exec '/opt/Corvane.app/Contents/Helpers/corvane-rec' record --history '/home/bob/.local/share/Corvane/History' -- "$__cv_zsh" $__cv_mode
fi)";
    EXPECT_EQ(ShellHook::script(brand, paths), expected);

    // Control characters of the unquoted comment show as "?"; the quoted uses keep them.
    ShellHook::Paths odd{"/opt/rec", "/tmp/a\nb\rc\x7f"
                                     "d\xc2\x85"
                                     "e"};
    // The folder above is written in pieces because a `\x` escape takes every hex digit that
    // follows: `\x7fd` would be read as one character.
    auto text = ShellHook::script(brand, odd);
    // A line break left in the comment would end it, and the rest of the path would run as a
    // command. The two bytes C2 85 are one control character and give a single `?`, so four
    // characters are replaced in all.
    EXPECT_NE(text.find("local history (/tmp/a?b?c?d?e/History.sqlite).\n"), std::string::npos);
    EXPECT_NE(text.find("--history '/tmp/a\nb\rc\x7f"
                        "d\xc2\x85"
                        "e' --"),
              std::string::npos);
    // The explicit lengths, 7 here and 9 below, keep the NUL in the strings. Both the folder and
    // the recorder path must be refused.
    EXPECT_THROW(ShellHook::script(brand, {"/opt/rec", std::string("/tmp/\0x", 7)}), std::invalid_argument);
    EXPECT_THROW(ShellHook::script(brand, {std::string("/opt/\0rec", 9), "/tmp"}), std::invalid_argument);
}

// Runs zsh without start-up files; returns its exit status.
int runZsh(const std::vector<std::string>& arguments, const std::string& environment = "") {
    // The environment text stands before the command name, so its assignments hold for this one
    // zsh and don't reach the test process.
    std::string command = environment + " zsh -f";
    // std::system hands the line to sh first. Quoting makes each argument arrive in zsh unchanged,
    // even with spaces, quotes or line breaks in it.
    for (const auto& argument : arguments)
        command += " " + ShellHook::quote(argument);
    // Standard input is not a terminal, which keeps the script's recording branch out of play, and
    // the output is dropped: only the exit status counts.
    command += " </dev/null >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // -1 stands for a shell that did not exit by itself, such as one ended by a signal, and can't
    // be mistaken for a real exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::string& path) {
    // A file that can't be opened reads as empty text, so a missing `called` file fails the
    // comparison instead of throwing.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The generated script is valid zsh for awkward folders, and inside a
// recorded session its helper reaches the recorder with the arguments given;
// a line break in the folder never runs as a command.
TEST(ShellHookTest, ScriptRunsInZsh) {
    // sh returns 127 when it finds no zsh, so this harmless command tells whether the rest can
    // run.
    if (runZsh({"-c", "exit 0"}) != 0) GTEST_SKIP() << "zsh is not installed";
    for (std::string name : {"plain", "with space", "it's", "a\"b$c`d`", "line\ntouch pwned", "semi;colon"}) {
        // A new folder for each name, so a marker file from one round can't be taken for a result
        // of the next.
        TempFolder temp;
        const std::string folder = temp / name;
        std::filesystem::create_directories(folder);
        const std::string recorder = folder + "/corvane rec";
        {
            // The inner scope closes the file before it is run; until then its text may still sit
            // in the buffer, and a file open for writing can't be executed.
            std::ofstream file(recorder);
            // Writes each argument followed by a bar into `called` beside the recorder. The bars
            // show where arguments end, so `two words` passed as two arguments would give
            // `two|words|`.
            file << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/called\"\n";
        }
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        const std::string hookFile = folder + "/zsh-hook.zsh";
        {
            std::ofstream file(hookFile);
            file << ShellHook::script(brand, {recorder, folder});
        }
        // With -n zsh only parses the file, so a syntax error shows even in a branch that the runs
        // below never enter.
        EXPECT_EQ(runZsh({"-n", hookFile}), 0) << name;
        // Outside a recorded session and not interactive: nothing happens.
        EXPECT_EQ(runZsh({"-c", "cd " + ShellHook::quote(temp.path()) + " && source " +
                                    ShellHook::quote(hookFile)}),
                  0)
            << name;
        // The recorder has not been called at all, not even for its `check`, since the interactive
        // test comes before it.
        EXPECT_FALSE(std::filesystem::exists(folder + "/called")) << name;
        // Inside one, the helper passes its arguments through.
        EXPECT_EQ(runZsh({"-c", "cd " + ShellHook::quote(temp.path()) + " && source " +
                                    ShellHook::quote(hookFile) + " && corvane-history status 'two words'"},
                         "CORVANE_REC_SESSION=1"),
                  0)
            << name;
        EXPECT_EQ(readText(folder + "/called"), "status|two words|") << name;
        // The shell was started in the temp folder, so a folder name whose second line ran as a
        // command would have created `pwned` right there.
        EXPECT_FALSE(std::filesystem::exists(temp / "pwned")) << name;
    }
}

// The block's line in a real zsh: only a regular file of the user's own is
// sourced, never through a link, never one put in its place after the check
// (the swap is done by a function the line calls between its check and its
// open); nothing blocks, nothing is printed, no descriptor stays open, and
// the shell goes on after it whatever the user's options.
TEST(ShellHookTest, TheBlockSourcesOnlyARegularFileOfTheUsersOwn) {
    if (runZsh({"-c", "exit 0"}) != 0) GTEST_SKIP() << "zsh is not installed";
    // Each case prepares what stands at the hook's path, may run some zsh first, and says whether
    // the hook gets sourced. The defaults suit an ordinary case; the ones that give a file to
    // another user set needsRoot.
    struct Case {
        std::string name;
        std::function<void(const std::string& folder, const std::string& hookFile)> arrange;
        std::string before; // zsh run before the start-up file
        bool sourced;
        bool closes = true; // no descriptor of the hook stays open
        bool needsRoot = false;
    };
    auto hookText = [](const std::string& folder) {
        // The hook only creates an empty file named `sourced`; that the file exists is the proof
        // that the hook ran.
        return "print -n > " + ShellHook::quote(folder + "/sourced") + "\n";
    };
    auto plant = [&](const std::string& folder, const std::string& path) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before zsh reads it.
        std::ofstream(path) << hookText(folder);
    };
    const std::vector<Case> cases{
        {"the user's own hook", plant, "", true},
        {"another user's hook",
         [&](const std::string& folder, const std::string& hookFile) {
             plant(folder, hookFile);
             // An ASSERT inside the lambda leaves only the lambda, which is why it has to return
             // void; the case itself still goes on.
             ASSERT_TRUE(testing::handOver(hookFile));
         },
         "", false, true, true},
        {"a link of the user's to a file of the user's",
         [&](const std::string& folder, const std::string& hookFile) {
             plant(folder, folder + "/real.zsh");
             std::filesystem::create_symlink(folder + "/real.zsh", hookFile);
         },
         "", false},
        {"a FIFO", [](const std::string&, const std::string& hookFile) { ::mkfifo(hookFile.c_str(), 0600); },
         "", false},
        {"a folder",
         [](const std::string&, const std::string& hookFile) { std::filesystem::create_directory(hookFile); },
         "", false},
        {"nothing there", [](const std::string&, const std::string&) {}, "", false},
        {"another user's put in its place after the check",
         [&](const std::string& folder, const std::string& hookFile) {
             // Both files are in place before the shell starts. The function defined below
             // replaces zmodload, which the block calls after its first check: it moves
             // `theirs.zsh` over the hook, then calls the real builtin so that sysopen is still
             // loaded. The check on the descriptor must then refuse the file. The names are
             // relative because the shell starts in this folder.
             plant(folder, hookFile);
             plant(folder, folder + "/theirs.zsh");
             ASSERT_TRUE(testing::handOver(folder + "/theirs.zsh"));
         },
         "zmodload() { mv -f theirs.zsh zsh-hook.zsh; builtin zmodload \"$@\" }", false, true, true},
        {"braces ignored by the user's options", plant, "setopt ignore_braces", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where ownership can't be handed over, these cases are passed over and the others still
        // run.
        if (c.needsRoot && !testing::canHandOver()) continue;
        TempFolder temp;
        const std::string hookFile = temp / "zsh-hook.zsh";
        c.arrange(temp.path(), hookFile);
        {
            std::ofstream rc(temp / "zshrc");
            rc << ShellHook::block(brand, hookFile) << "\n";
        }
        // 3: the descriptor's name is left; 4: a descriptor of the hook is open.
        const std::string script = c.before + "\nsource zshrc\n[[ -z ${__cv_fd-} ]] || exit 3\n" +
                                   "[[ -z $(find /proc/$$/fd -lname '*zsh-hook*' 2>/dev/null) ]] || exit 4\n";
        // The time limit turns a hang, such as waiting on the FIFO for a writer, into a failure:
        // timeout then exits with 124. Error output goes to a file, so that the last check can
        // require it to be empty.
        const std::string command = "cd " + ShellHook::quote(temp.path()) + " && timeout 60 zsh -f -c " +
                                    ShellHook::quote(script) + " </dev/null >/dev/null 2>" +
                                    ShellHook::quote(temp / "errors");
        const int status = std::system(command.c_str());
        // The exit status below has a meaning only if the command ended normally.
        ASSERT_TRUE(WIFEXITED(status));
        // With ignore_braces the block leaves the descriptor open, so 4 is expected there. Since
        // the script tests the variable first, a 4 also shows that its name was unset. In the
        // other cases 0 means that the shell got past the block and found nothing left over.
        EXPECT_EQ(WEXITSTATUS(status), c.closes ? 0 : 4);
        EXPECT_EQ(std::filesystem::exists(temp / "sourced"), c.sourced);
        EXPECT_EQ(readText(temp / "errors"), "");
    }
}

} // namespace
} // namespace corvane
