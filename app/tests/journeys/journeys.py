#!/usr/bin/env python3
"""End-to-end journeys: the real Corvane under a virtual X server, driven
with real X input (xdotool), checked through the documents in the journey's
data folder, the simulated desktop read back as a scene, and screenshots
(kept under the build folder, see harness.py).

    journeys.py first-run|quit|history --corvane EXE --recorder EXE --scenes DIR --out DIR --suppressions FILE

Each journey has a scene of its own, scenes/<journey>.json.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import JourneyFailure, run, wait_until  # noqa: E402

# Where the stand-in's controls sit in the "Simulated desktop" window: its
# control row is laid out the same way on every run (Qt's Fusion style,
# DejaVu fonts), left to right "Menu-bar icon", "Trusted", "Reduce Motion".
STATUS_BUTTON = (67, 22)
TRUSTED_SWITCH = (139, 22)

# In the panel: the Session History badge, fourth in the row on top.
HISTORY_BADGE = (248, 32)
# In the "Corvane Session History" window (980×640 when first opened): the
# search field, the first row of the sidebar under the day heading, the
# Export button over the transcript; the third item of the Export menu.
SEARCH_FIELD = (151, 60)
FIRST_ROW = (150, 110)
EXPORT_BUTTON = (924, 67)
ASCIICAST_ITEM = (100, 54)
SIDEBAR = (0, 80, 300, 60)  # the first rows
TRANSCRIPT = (310, 100, 670, 300)


def check_green(r, g, b):
    """The green of the onboarding's check mark."""
    return g > 170 and r < 90 and b < 120


def highlight(r, g, b):
    """The yellow that marks a search term in the sidebar and transcript."""
    return r > 200 and g > 180 and b < 170 and r - b > 80

# The hotkeys by their defaults: ⌃⌥L arranges in the auto grid and ⌃⌥Z
# undoes; ⌃ is Super and ⌥ is Alt here.
AUTO_GRID_HOTKEY = "super+alt+l"
UNDO_HOTKEY = "super+alt+z"


def check(condition, message):
    if not condition:
        raise JourneyFailure(message)


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return min(ax + aw, bx + bw) - max(ax, bx) > 1 and min(ay + ah, by + bh) - max(ay, by) > 1


def inside(frame, area):
    x, y, w, h = frame
    ax, ay, aw, ah = area
    return x >= ax - 1 and y >= ay - 1 and x + w <= ax + aw + 1 and y + h <= ay + ah + 1


def visible_area_ax(scene, index=0):
    """A display's visible frame in the windows' coordinates (y down from
    the primary display's top)."""
    primary_height = scene["displays"][0]["frame"][3]
    x, y, w, h = scene["displays"][index]["visibleFrame"]
    return (x, primary_height - (y + h), w, h)


def is_grid(windows, area):
    """Every window open, inside the area, none overlapping another."""
    frames = [frame for frame, minimized in windows.values() if not minimized]
    return (len(frames) == len(windows) and all(inside(f, area) for f in frames) and
            not any(overlap(a, b) for i, a in enumerate(frames) for b in frames[i + 1:]))


def open_panel(j, desktop):
    j.click(desktop, *STATUS_BUTTON)
    return wait_until("the panel to open", j.panels, 20)[0]


# ---- journey 1 ----

def first_run(j):
    """First run, Accessibility not yet granted. Scene: one display (Main,
    1440×900), six windows of Terminal and Ghostty, all on Main, overlapping,
    none minimised; not trusted, Reduce Motion off, no hotkey taken."""
    with j.step("start on the scene"):
        j.start()
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        onboarding = j.wait_window("^Welcome to Corvane$", "the onboarding window")
        scene = j.read_scene()
        original = j.windows(scene)
        check(len(original) == 6 and not any(m for _, m in original.values()),
              f"the scene should hold six open windows, holds {original}")
        check(scene["trusted"] is False, "the scene starts untrusted")

    with j.step("grant trust with the Trusted switch"):
        j.click(desktop, *TRUSTED_SWITCH)
        wait_until("the simulated system to be trusted", lambda: j.read_scene()["trusted"], 10)
        # The onboarding moves on to its last step by itself: its green check mark.
        _, _, width, height = j.geometry(onboarding)
        j.wait_for_pixels("the onboarding's check mark", onboarding, (0, 0, width, height // 2), check_green, 400)

    with j.step("close the onboarding"):
        j.focus(onboarding)
        j.key("ctrl+w")
        j.wait_no_window("^Welcome to Corvane$", "the onboarding window")

    with j.step("open the panel from the menu-bar icon"):
        panel = open_panel(j, desktop)
        x, y, w, h = j.geometry(panel)
        check(w > 200 and h > 100, f"the panel is {w}×{h}")

    with j.step("arrange with the auto-grid hotkey"):
        j.focus(desktop)
        j.key(AUTO_GRID_HOTKEY)
        area = visible_area_ax(scene)
        arranged = j.settled_windows("the six windows in a grid on Main", lambda w: is_grid(w, area))
        check(arranged != original, "the windows did not move")

    with j.step("undo the arrangement"):
        j.key(UNDO_HOTKEY)
        j.settled_windows("the windows back where they were", lambda w: w == original)


# ---- journey 4 ----

def quit_(j):
    """Quit with Ctrl+Q. Scene: two displays (Main 1440×900, Side
    1920×1080 to its right), four windows of Terminal and kitty, three on
    Main and one on Side; trusted, Reduce Motion off, no hotkey taken."""
    with j.step("start on the scene"):
        j.start()
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        original = j.windows()

    with j.step("arrange, and let the arrangement end"):
        j.focus(desktop)
        j.key(AUTO_GRID_HOTKEY)
        arranged = j.settled_windows("the windows to be arranged", lambda w: w != original)

    with j.step("undo, then wait until nothing is pending"):
        j.key(UNDO_HOTKEY)
        j.settled_windows("the windows back where they were", lambda w: w == original)
        # The projects document is written 2 s after the last change.
        time.sleep(2.5)
        documents = j.documents()
        check(documents, "the arrangement and its undo wrote no document")

    with j.step("quit with Ctrl+Q in the panel"):
        panel = open_panel(j, desktop)
        j.focus(panel)
        j.forget_scene()
        j.key("ctrl+q")
        status = j.wait_exit()
        check(status == 0, f"Corvane ended with status {status} (see corvane.log)")
        check(j.documents() == documents, f"documents were written on the way out: {documents} → {j.documents()}")
        check(j.windows(j.last_scene()) == original, "the windows moved on the way out")

    with j.step("start again, arrange and quit at once"):
        j.start()
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        panel = open_panel(j, desktop)
        j.focus(panel)
        j.forget_scene()
        j.key(AUTO_GRID_HOTKEY, "ctrl+q")
        status = j.wait_exit()
        check(status == 0, f"Corvane ended with status {status} (see corvane.log)")
        ended = j.windows(j.last_scene())
        check(ended == arranged, f"an animation was left half-way: {ended} instead of {arranged}")


# ---- journey 3 ----

def history(j):
    """Two sessions recorded by the real corvane-rec, one ended and one still
    running; browse, search, open the transcript and export it. Scene: one
    display (Main 1440×900), two kitty windows; trusted, Reduce Motion on
    (nothing here is about motion), no hotkey taken."""
    word = "pome2granate"  # printed by the first session; its command line reads differently
    with j.step("record two sessions, one still running", screenshot=False):
        garden = os.path.join(j.home, "src", "garden")
        os.makedirs(garden)
        for name in ("beans.txt", "peas.txt"):
            open(os.path.join(garden, name), "w").close()
        first = j.record_shell(garden)
        first.run('echo "harvest: pome$((1+1))granate and figs"')
        first.run("ls")
        check(first.exit() == 0, "the first recorded shell did not end cleanly")
        second = j.record_shell()
        second.run("echo still running here")

    with j.step("open the history window from the panel"):
        j.start()
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        panel = open_panel(j, desktop)
        j.click(panel, *HISTORY_BADGE)
        window = j.wait_window("^Corvane Session History$", "the history window")
        _, _, width, height = j.geometry(window)
        check((width, height) == (980, 640), f"the history window opened at {width}×{height}")

    with j.step(f"search for \"{word}\""):
        j.click(window, *SEARCH_FIELD)
        j.type(word)
        j.wait_for_pixels("a search hit with the word marked", window, SIDEBAR, highlight)

    with j.step("open the transcript of the hit"):
        check(j.count_pixels(window, TRANSCRIPT, highlight) == 0, "a transcript shows a term before any hit is opened")
        j.click(window, *FIRST_ROW)
        j.wait_for_pixels("the transcript with the word marked", window, TRANSCRIPT, highlight)

    with j.step("choose Export › Replay File (asciicast)"):
        j.click(window, *EXPORT_BUTTON)
        menu = wait_until("the Export menu", lambda: [w for w in j.panels() if j.geometry(w)[2] < 300], 20)[0]
        j.screenshot("the Export menu")
        j.click(menu, *ASCIICAST_ITEM)
        dialog = j.wait_window("^Save As$", "the save panel")

    export = os.path.join(j.home, "garden.cast")
    with j.step("save the replay file"):
        j.focus(dialog)
        j.key("ctrl+a")
        j.type(export)
        j.key("Return")
        wait_until("the exported file", lambda: os.path.exists(export), 20)
        j.wait_no_window("^Save As$", "the save panel")

    with j.step("check the exported file", screenshot=False):
        check_asciicast(export, word, "still running here", garden)

    with j.step("end the running session", screenshot=False):
        check(second.exit() == 0, "the second recorded shell did not end cleanly")


def check_asciicast(path, present, absent, cwd):
    """A replay file (asciicast version 2) of the session recorded in cwd,
    whose output shows `present` and not `absent`."""
    with open(path) as f:
        lines = f.read().splitlines()
    check(lines, "the exported file is empty")
    header = json.loads(lines[0])
    check(header.get("version") == 2, f"not an asciicast version 2 header: {lines[0]}")
    check(header.get("width", 0) > 0 and header.get("height", 0) > 0, f"no terminal size: {lines[0]}")
    check(header.get("title") == cwd, f"the export is not the session recorded in {cwd}: {lines[0]}")
    output = ""
    last = 0.0
    for number, line in enumerate(lines[1:], 2):
        event = json.loads(line)
        check(isinstance(event, list) and len(event) == 3 and event[1] in ("o", "i", "r", "m"),
              f"line {number} is not an event: {line}")
        check(event[0] >= last, f"line {number} goes back in time")
        last = event[0]
        if event[1] == "o":
            output += event[2]
    check(present in output, f"the exported output does not show \"{present}\"")
    check(absent not in output, f"the exported output shows \"{absent}\" of the other session")


JOURNEYS = {
    "first-run": first_run,
    "quit": quit_,
    "history": history,
}

if __name__ == "__main__":
    sys.exit(run(JOURNEYS))
