#!/usr/bin/env python3
"""End-to-end journeys: the real Corvane under a virtual X server, driven
with real X input (xdotool), checked through the documents in the journey's
data folder, the simulated desktop read back as a scene, and screenshots
(kept under the build folder, see harness.py).

    journeys.py first-run|projects|history|quit|second-start --corvane EXE --recorder EXE --scenes DIR --out DIR --suppressions FILE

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
# A place in its drawing of the desktop with no display or window, in the
# scenes of two displays side by side.
EMPTY_DRAWING = (60, 100)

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
FILE_NAME_FIELD = (95, 345, 430, 25)  # of the Save As panel, its suggested name selected


def check_green(r, g, b):
    """The green of the onboarding's check mark."""
    return g > 170 and r < 90 and b < 120


def selected_blue(r, g, b):
    """The blue behind selected text."""
    return b > 170 and r < 90 and 100 < g < 170


def highlight(r, g, b):
    """The yellow that marks a search term in the sidebar and transcript."""
    return r > 200 and g > 180 and b < 170 and r - b > 80

# The hotkeys by their defaults: ⌃⌥L arranges in the auto grid and ⌃⌥Z
# undoes; ⌃ is Super and ⌥ is Alt here.
AUTO_GRID_HOTKEY = "super+alt+l"
UNDO_HOTKEY = "super+alt+z"
COLUMNS_HOTKEY = "super+alt+v"
# The title a simulated terminal gives the window of a new shell.
NEW_SHELL = "zsh — ~"
PROJECT_HOTKEY = "super+alt+{}"  # ⌃⌥1 to ⌃⌥9 switch to the projects in order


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


def start_and_open_history(j):
    """Starts Corvane and opens the history window from the panel; gives the
    Simulated desktop window and the history window."""
    j.start()
    desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
    panel = open_panel(j, desktop)
    j.click(panel, *HISTORY_BADGE)
    return desktop, j.wait_window("^Corvane Session History$", "the history window")


# ---- journey 1 ----

def quit_from_panel(j, desktop):
    """Ctrl+Q in the panel; Corvane ends well and writes the scene."""
    panel = open_panel(j, desktop)
    j.focus(panel)
    j.forget_scene()
    j.key("ctrl+q")
    status = j.wait_exit()
    check(status == 0, f"Corvane ended with status {status} (see corvane.log)")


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


# ---- journey 2 ----

# In the panel (360 wide, hanging from the menu-bar icon), as laid out for
# the projects scene: the empty state of the projects section, the chips of
# the windows available to add, the card of the first project and the rows
# of its members, the layouts section's add button, the card's layout glyph,
# the projects section's add button.
EMPTY_STATE = (142, 128)
CARD = (172, 163)
MEMBER_ICON = (36, 167, 16, 14)  # the first member row's icon; each further row 21 lower
MEMBER_STEP = 21
PROJECT_DOT = (20, 144, 14, 14)
ADD_LAYOUT = (321, 259)
ADD_LAYOUT_PROJECT = (172, 136)  # the first project row of the Add Layout editor
ADD_LAYOUT_DOT = (30, 130, 14, 14)  # its colour dot
LAYOUT_GLYPH = (248, 149)
NEW_PROJECT = (321, 84)
NAME_FIELD = (22, 134, 304, 26)  # of the new-project editor, with its focus ring
# With two projects: the stack's count badge, the chip of "vim — notes.md"
# below the expanded layouts, the second card once the list is open.
STACK_BADGE = (320, 132, 10, 10)
NOTES_CHIP = (87, 469)
NOTES_CARD = (172, 262)
# The second member row of Api's card ("make test"), its close button and
# where that button reads "Close" once armed; the header of the first card.
MAKE_TEST_ROW = (150, 195)
MAKE_TEST_CLOSE = (314, 195)
MAKE_TEST_PENCIL = (268, 188, 14, 14)
MAKE_TEST_ARMED = (266, 189, 24, 12)
CARD_HEADER = (182, 153)
# In the capture's floating bar: the name field and Save.
HUD_NAME = (479, 31)
HUD_SAVE = (676, 31)
# In the "Simulated desktop" window, on the title bar of "make test" where
# the capture put it, and where the journey moves it to.
MAKE_TEST_TITLE = (700, 85)
MAKE_TEST_MOVED = (640, 160)


def dark(r, g, b):
    """The dark face of a terminal application's icon."""
    return r < 80 and g < 80 and b < 80


def blue(r, g, b):
    """The first preset colour of a project, its card's dot."""
    return b > 200 and r < 80 and 100 < g < 170


def focus_ring(r, g, b):
    """The accent-coloured ring of a focused text field."""
    return b > 140 and b - r > 80


def red(r, g, b):
    """The armed close button of a member row."""
    return r > 170 and g < 110 and b < 110


def close_to(a, b, tolerance=1.0):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def wait_document(j, name, what, predicate, timeout=10):
    """Waits until the document exists and satisfies predicate (the
    projects document is written 2 s after the last change); gives it."""
    def ready():
        try:
            document = j.document(name)
        except (FileNotFoundError, ValueError):
            return None
        return document if predicate(document) else None
    return wait_until(what, ready, timeout)


def project_named(document, name):
    return next((p for p in document.get("projects", []) if p["name"] == name), None)


def layout_frames(layout, scene):
    """Where the saved layout puts its windows on Main, in the windows'
    coordinates, slot by slot."""
    x, y, w, h = visible_area_ax(scene)
    return [(x + fx * w, y + fy * h, fw * w, fh * h) for (fx, fy), (fw, fh) in (s["unitFrame"] for s in layout["slots"])]


def floating(j, what, accept):
    """Corvane's untitled window (panel, popover, capture bar) that `accept`
    takes by its geometry."""
    return wait_until(what, lambda: [w for w in j.panels() if accept(j.geometry(w))], 20)[0]


def projects(j):
    """A project from three windows by dragging chips, a layout captured by
    hand and assigned, one window closed, a switch away and back: the
    closed member is reopened as a new shell's window and the layout
    applied; after a restart on the desktop as it was left, the new window
    is still the member's. Scene: one display
    (Main 1440×900), three Terminal windows ("zsh — ~/src/api", "make test",
    "tail -f api.log") and two kitty windows ("vim — notes.md", "htop");
    trusted, Reduce Motion on (frames are read once they settle), no hotkey
    taken."""
    members = ["zsh — ~/src/api", "make test", "tail -f api.log"]
    desktop, panel, original, api = make_project(j, members)
    saved, frames, scene = capture_layout(j, desktop, panel, original, members, api)
    panel, notes = assign_and_add_notes(j, desktop, saved)
    closed = close_member(j, panel, original)
    tidied = switch_away(j, desktop, closed, notes, members, frames, scene)
    members = switch_back(j, desktop, original, tidied, members, frames, api, saved)
    restart_and_switch_back(j, desktop, members, frames, scene)


def make_project(j, members):
    with j.step("start and open the panel"):
        j.start()
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        original = j.windows()
        check(set(members) <= set(original), f"the scene should hold {members}, holds {sorted(original)}")
        panel = open_panel(j, desktop)

    with j.step("create the project \"Api\" from the empty state"):
        j.click(panel, *EMPTY_STATE)
        j.wait_for_pixels("the name field's focus ring", panel, NAME_FIELD, focus_ring, 200)
        j.type("Api")
        j.key("Return")
        j.wait_for_pixels("the card's colour dot", panel, PROJECT_DOT, blue, 20)

    with j.step("drag the three windows' chips onto the card"):
        # The chips of the available windows, in the order they stand (the
        # row reflows as each one leaves).
        x, y, w, h = MEMBER_ICON
        for number, chip in enumerate([(77, 358), (60, 363), (67, 384)]):
            j.drag(panel, chip, CARD)
            j.wait_for_pixels(f"member row {number + 1} on the card", panel,
                              (x, y + MEMBER_STEP * number, w, h), dark, 40)
        api = project_named(wait_document(j, "projects.json", "the three members in projects.json",
                                          lambda d: len((project_named(d, "Api") or {}).get("members", [])) == 3),
                            "Api")
        check([m["title"] for m in api["members"]] == members, f"the members are {api['members']}")
    return desktop, panel, original, api


def capture_layout(j, desktop, panel, original, members, api):
    """Captured by hand through Add Layout, saved without applying."""
    with j.step("capture a layout of Api's windows through Add Layout"):
        j.click(panel, *ADD_LAYOUT)
        j.wait_for_pixels("the Add Layout editor's row of Api", panel, ADD_LAYOUT_DOT, blue, 20)
        j.click(panel, *ADD_LAYOUT_PROJECT)
        hud = floating(j, "the capture's floating bar", lambda g: g[1] > 450 and g[2] > 500)
        captured = j.settled_windows("Api's windows arranged for the capture",
                                     lambda w: all(w[t] != original[t] for t in members))
        # Arranged by hand: "make test" moves down and to the left.
        j.drag(desktop, MAKE_TEST_TITLE, MAKE_TEST_MOVED)
        moved = j.settled_windows("\"make test\" moved by hand", lambda w: w["make test"] != captured["make test"])
        j.click(hud, *HUD_NAME)
        j.type("Api focus")
        j.screenshot("the capture named")
        j.click(hud, *HUD_SAVE)
        saved = wait_document(j, "layouts.json", "the layout in layouts.json",
                              lambda d: [l["name"] for l in d.get("layouts", [])] == ["Api focus"])["layouts"][0]
        check(saved["projectID"] == api["id"], f"the layout was captured for {saved['projectID']}, not Api")
        check([s["title"] for s in saved["slots"]] == members, f"the layout's slots are {saved['slots']}")
        scene = j.read_scene()
        frames = layout_frames(saved, scene)
        check(all(close_to(f, moved[t][0]) for f, t in zip(frames, members)),
              f"the layout holds {frames}, the windows stood at {[moved[t][0] for t in members]}")
        j.wait_no_window_of(hud, "the capture's floating bar")
    return saved, frames, scene


def assign_and_add_notes(j, desktop, saved):
    with j.step("assign it with the card's layout picker"):
        panel = open_panel(j, desktop)
        j.click(panel, *LAYOUT_GLYPH)
        popover = floating(j, "the layout picker", lambda g: g[2] == 250)
        _, _, _, tall = j.geometry(popover)
        j.type("focus")
        wait_until("the picker to narrow to one row", lambda: j.geometry(popover)[3] < tall, 10)
        j.screenshot("the picker narrowed")
        j.key("Return")
        j.wait_no_window_of(popover, "the layout picker")
        wait_document(j, "projects.json", "Api's layout in projects.json",
                      lambda d: project_named(d, "Api")["layout"] == {"saved": {"_0": saved["id"]}})

    with j.step("create the project \"Notes\" and drag a window over the stack onto its card"):
        j.click(panel, *NEW_PROJECT)
        j.wait_for_pixels("the name field's focus ring", panel, NAME_FIELD, focus_ring, 200)
        j.type("Notes")
        j.key("Return")
        j.wait_for_pixels("the stack's count badge", panel, STACK_BADGE, lambda r, g, b: r + g + b < 330, 20)
        # Over the stack, which opens into the list of cards, then down
        # onto the second card, Notes.
        j.drag(panel, NOTES_CHIP, CARD, NOTES_CARD)
        notes = project_named(wait_document(j, "projects.json", "the window in Notes in projects.json",
                                            lambda d: (project_named(d, "Notes") or {}).get("members")), "Notes")
        check([m["title"] for m in notes["members"]] == ["vim — notes.md"], f"Notes holds {notes['members']}")
        check(len(project_named(j.document("projects.json"), "Api")["members"]) == 3, "Api's members changed")
    return panel, notes


def close_member(j, panel, original):
    with j.step("close \"make test\" with its row's close button"):
        # The row's buttons show while the pointer is over it.
        j.hover(panel, *MAKE_TEST_ROW)
        j.wait_for_pixels("the row's buttons", panel, MAKE_TEST_PENCIL, lambda r, g, b: r + g + b < 450, 5)
        j.click(panel, *MAKE_TEST_CLOSE)
        # The first click arms the button (it turns red and reads "Close"),
        # a second one within 3 s closes.
        j.wait_for_pixels("the armed close button", panel, MAKE_TEST_ARMED, red, 150, 2.5)
        j.click(panel, *MAKE_TEST_CLOSE)
        closed = j.settled_windows("\"make test\" to close", lambda w: "make test" not in w)
        check(len(closed) == len(original) - 1, f"other windows went as well: {sorted(closed)}")
    return closed


def switch_away(j, desktop, closed, notes, members, frames, scene):
    with j.step("switch away to Notes with ⌃⌥2, then put every window in columns with ⌃⌥V"):
        j.focus(desktop)
        j.key(PROJECT_HOTKEY.format(2))
        away = j.settled_windows("\"vim — notes.md\" arranged for Notes",
                                 lambda w: w["vim — notes.md"] != closed["vim — notes.md"])
        check(all(away[t] == closed[t] for t in closed if t != "vim — notes.md"),
              "switching to Notes moved windows that are not its own")
        wait_document(j, "projects.json", "Notes active in projects.json",
                      lambda d: d.get("activeProjectID") == notes["id"])
        j.key(COLUMNS_HOTKEY)
        area = visible_area_ax(scene)
        tidied = j.settled_windows("the windows in columns", lambda w: w != away and is_grid(w, area))
        check(not any(close_to(tidied[t][0], f) for t, f in zip(members, frames) if t in tidied),
              "a window of Api stands where the layout puts it before switching back")
    return tidied


def switch_back(j, desktop, original, tidied, members, frames, api, saved):
    with j.step("switch back to Api with a click on its card"):
        panel = open_panel(j, desktop)
        # Collapsed, Notes on top of the stack: a click opens the list.
        j.click(panel, *CARD)
        j.wait_for_pixels("the list with Api's card first", panel, PROJECT_DOT, blue, 20)
        j.click(panel, *CARD_HEADER)
        back = j.settled_windows("Api's windows where its layout puts them, \"make test\" reopened",
                                 lambda w: len(w) == len(original) and
                                 all(close_to(w[t][0], f) for t, f in zip(members, frames) if t in w))
        reopened = [t for t in back if t not in original]
        check(reopened == [NEW_SHELL], f"not one new shell's window for the closed member: {sorted(back)}")
        check(close_to(back[NEW_SHELL][0], frames[members.index("make test")]),
              f"the reopened window stands at {back[NEW_SHELL][0]}, not in \"make test\"'s place")
        check(all(back[t] == tidied[t] for t in ("vim — notes.md", "htop")), "windows outside Api moved")
        # The member follows its new window's title, two seconds later.
        followed = [NEW_SHELL if t == "make test" else t for t in members]
        document = wait_document(j, "projects.json", "Api active, its member renamed in projects.json",
                                 lambda d: d.get("activeProjectID") == api["id"] and
                                 [m["title"] for m in project_named(d, "Api")["members"]] == followed)
        check(project_named(document, "Api")["layout"] == {"saved": {"_0": saved["id"]}}, "Api's layout changed")
    return followed


def restart_and_switch_back(j, desktop, members, frames, scene):
    with j.step("quit with Ctrl+Q and start again on the desktop as it was left"):
        quit_from_panel(j, desktop)
        j.start(scene=j.keep_last_scene("scene-left.json"))
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        before = j.windows()

    with j.step("put every window in columns, then switch to Api with ⌃⌥1: the reopened window is its member"):
        j.focus(desktop)
        j.key(COLUMNS_HOTKEY)
        area = visible_area_ax(scene)
        j.settled_windows("the windows in columns", lambda w: w != before and is_grid(w, area))
        j.key(PROJECT_HOTKEY.format(1))
        j.settled_windows("Api's windows where its layout puts them",
                          lambda w: all(t in w and close_to(w[t][0], f) for t, f in zip(members, frames)))
        terminal = [a for a in j.read_scene()["applications"] if a["app"] == "terminal"][0]
        check(len(terminal["windows"]) == 3,
              f"Api's member was reopened again: Terminal has {[w['title'] for w in terminal['windows']]}")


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
        quit_from_panel(j, desktop)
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
        _, window = start_and_open_history(j)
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
        j.wait_for_pixels("the save panel's suggested name, selected", dialog, FILE_NAME_FIELD, selected_blue, 200)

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


# ---- journey 5 ----

def second_start(j):
    """Corvane started a second time by the same user: the second hands over
    to the running one, whose window the person was in comes forward; after
    the running one is killed, a start runs again. Scene: that of the quit
    journey (two displays, four windows of Terminal and kitty)."""
    with j.step("start, open the history window, then click into the Simulated desktop"):
        desktop, history = start_and_open_history(j)
        # Shown, it takes the keyboard; a slow start takes it only after the
        # click below would have, so wait for it first.
        wait_until("the history window to have the keyboard", lambda: j.focused() == history, 20)
        # A click, as a person makes: X takes a focus request only from a
        # program that has seen an event since the focus last moved. A slow
        # build may not have seen the focus move yet when the click comes, and
        # the focus then ends on the root window: click again, as a person
        # would.
        for attempt in range(5):
            j.focus(desktop)
            j.click(desktop, *EMPTY_DRAWING)
            try:
                wait_until("the Simulated desktop to have the keyboard", lambda: j.focused() == desktop, 4)
                break
            except JourneyFailure:
                if attempt == 4:
                    raise

    with j.step("start Corvane again: it says the running one was brought forward, and ends"):
        second = j.start_again()
        check(second.returncode == 0, f"the second start ended with status {second.returncode}: {second.stderr}")
        expected = (f"Corvane is already running on {j.data} (process {j.app.pid}): "
                    "its windows were brought forward.\n")
        check(second.stdout == expected, f"the second start said {second.stdout!r} {second.stderr!r}")
        wait_until("the history window to have the keyboard again", lambda: j.focused() == history, 20)
        j.check_running()

    with j.step("kill the running one with SIGKILL, then start again: it runs"):
        j.app.kill()
        j.wait_exit()
        check(os.path.exists(os.path.join(j.data, "instance.socket")), "the killed one left no socket: nothing shown")
        j.start()
        third = j.start_again()
        check(third.returncode == 0 and f"(process {j.app.pid})" in third.stdout,
              f"a start after that did not hand over to the new one: {third.returncode} {third.stdout!r}")

    with j.step("quit with Ctrl+Q in the panel"):
        desktop = j.wait_window("^Simulated desktop$", "the Simulated desktop window")
        quit_from_panel(j, desktop)
        check(not os.path.exists(os.path.join(j.data, "instance.socket")), "the socket was left behind")


JOURNEYS = {
    "first-run": first_run,
    "projects": projects,
    "quit": quit_,
    "history": history,
    "second-start": second_start,
}

if __name__ == "__main__":
    sys.exit(run(JOURNEYS))
