#!/usr/bin/env python3
"""End-to-end journeys: the real Corvane under a virtual X server, driven
with real X input (xdotool), checked through the documents in the journey's
data folder, the simulated desktop read back as a scene, and screenshots
(kept under the build folder, see harness.py).

    journeys.py first-run|quit|history --corvane EXE --recorder EXE --scenes DIR --out DIR --suppressions FILE

Each journey has a scene of its own, scenes/<journey>.json.
"""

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
        # The onboarding moves on to its final step by itself.
        time.sleep(1.5)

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
        scene = j.read_scene()
        original = j.windows(scene)

    with j.step("arrange, and let the arrangement end"):
        j.focus(desktop)
        j.key(AUTO_GRID_HOTKEY)
        arranged = j.settled_windows("the windows to be arranged", lambda w: w != original)

    with j.step("undo, then wait for nothing to be pending"):
        j.key(UNDO_HOTKEY)
        j.settled_windows("the windows back where they were", lambda w: w == original)
        # A project save waits 2 s after the last change.
        time.sleep(2.5)
        documents = j.documents()

    with j.step("arrange again and quit with Ctrl+Q while it moves"):
        panel = open_panel(j, desktop)
        j.focus(panel)
        j.forget_scene()
        j.key(AUTO_GRID_HOTKEY, "ctrl+q")
        status = j.wait_exit()
        check(status == 0, f"Corvane ended with status {status} (see corvane.log)")

    with j.step("check what the quit left behind", screenshot=False):
        ended = j.windows(j.last_scene())
        check(ended == arranged, f"an animation was left half-way: {ended} instead of {arranged}")
        check(j.documents() == documents, f"documents were written on the way out: {documents} → {j.documents()}")


JOURNEYS = {
    "first-run": first_run,
    "quit": quit_,
}

if __name__ == "__main__":
    sys.exit(run(JOURNEYS))
