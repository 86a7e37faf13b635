"""The journeys' harness: a virtual X server of the journey's own, the real
Corvane on a scene written for the journey, real X input through xdotool,
screenshots of the whole screen, and the simulated desktop read back as a
scene (Corvane --dump-scene, written on SIGUSR1).

Every journey runs in a folder of its own under the build folder, emptied
when it starts and kept afterwards for a person to look at:

    home/ data/ config/ run/   HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR
    screenshots/NN-step.png    the screen after each step that asked for one
    corvane.log                what Corvane wrote to stdout and stderr
    scene-dump.json            the last scene read back

A failing step raises JourneyFailure naming the step; the harness then
takes a screenshot named after it.
"""

import contextlib
import ctypes
import ctypes.util
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

SCREEN = (1280, 900)


class JourneyFailure(Exception):
    pass


def wait_until(what, predicate, timeout=20.0, interval=0.05):
    """Polls predicate until it gives a true value, which is returned; fails
    naming `what` after `timeout` seconds. Generous time-outs: a loaded CI
    machine running sanitized builds is slow, and a passing journey never
    waits for them."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise JourneyFailure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def end_process(process, grace=10):
    """SIGTERM, then SIGKILL when it has not ended after `grace` seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# ---- screenshots ----

class Image:
    """RGB pixels, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        stride = 3 * self.width
        rows = b"".join(b"\0" + bytes(self.rgb[y * stride:(y + 1) * stride]) for y in range(self.height))
        return (b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


# ---- the X server ----

class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class ScreenReader:
    """Reads the screen's pixels straight from the X server (GetImage on the
    root window). Not through xwd: for windows that use a colormap of their
    own, as Qt's do, xwd composes its image window by window and leaves a
    window lying wholly inside another one black, though the server holds
    and shows its pixels."""

    _ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    _ZPIXMAP = 2

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.argtypes = [self._ERROR_HANDLER]
        self.x = x
        # Xlib's own handler ends the process; a failed read returns no image.
        self.on_error = self._ERROR_HANDLER(lambda display, event: 0)
        x.XSetErrorHandler(self.on_error)
        self.display = x.XOpenDisplay(display.encode())
        if not self.display:
            raise JourneyFailure(f"cannot open X display {display}")
        self.root = x.XDefaultRootWindow(self.display)

    def image(self, left, top, width, height):
        """The screen's pixels in the rectangle; black where it is off the screen."""
        out = Image(width, height, bytearray(3 * width * height))
        x0, y0 = max(0, left), max(0, top)
        x1, y1 = min(SCREEN[0], left + width), min(SCREEN[1], top + height)
        if x0 >= x1 or y0 >= y1:
            return out
        pointer = self.x.XGetImage(self.display, self.root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, self._ZPIXMAP)
        if not pointer:
            raise JourneyFailure("the X server gave no image of the screen")
        try:
            ximage = pointer.contents
            size = ximage.bits_per_pixel // 8
            masks = (ximage.red_mask, ximage.green_mask, ximage.blue_mask)
            if size not in (3, 4) or masks != (0xFF0000, 0xFF00, 0xFF):
                raise JourneyFailure(f"unexpected screen format: {ximage.bits_per_pixel} bits, masks "
                                     + " ".join(f"{m:x}" for m in masks))
            pixels = ctypes.string_at(ximage.data, ximage.bytes_per_line * (y1 - y0))
            # The bytes of a pixel in memory: blue first when least significant first.
            r, g, b = (2, 1, 0) if ximage.byte_order == 0 else (size - 3, size - 2, size - 1)
            for y in range(y1 - y0):
                line = pixels[y * ximage.bytes_per_line:y * ximage.bytes_per_line + size * (x1 - x0)]
                start = 3 * (width * (y0 - top + y) + x0 - left)
                stop = start + 3 * (x1 - x0)
                out.rgb[start:stop:3], out.rgb[start + 1:stop:3], out.rgb[start + 2:stop:3] = \
                    line[r::size], line[g::size], line[b::size]
        finally:
            self.x.XFree(ximage.data)
            self.x.XFree(pointer)
        return out

    def close(self):
        self.x.XCloseDisplay(self.display)


class XServer:
    """Xvfb on a display number it picks itself (-displayfd), so journeys run
    in parallel."""

    def __init__(self, log):
        reader, writer = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[writer], stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(writer)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if not select.select([reader], [], [], max(0.0, deadline - time.monotonic()))[0]:
                self.stop()
                raise JourneyFailure("Xvfb did not tell its display number within 30 s")
            piece = os.read(reader, 16)
            if not piece:
                self.stop()
                raise JourneyFailure("Xvfb ended before it told its display number")
            number += piece
        os.close(reader)
        self.display = ":" + number.decode().strip()

    def stop(self):
        end_process(self.process)


# ---- a recorded terminal session ----

class RecordedShell:
    """An interactive zsh recorded by the real corvane-rec, on a
    pseudo-terminal the harness holds as a person's terminal would."""

    def __init__(self, recorder, history, env, cwd):
        import pty
        import fcntl
        import termios
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        self.shown = b""
        shell_env = dict(env, TERM="xterm-256color", PS1="%~ $ ", PATH="/usr/bin:/bin", TERM_PROGRAM="kitty")
        self.process = subprocess.Popen(
            [recorder, "record", "--history", history, "--", "/bin/zsh", "-f", "-i"],
            stdin=slave, stdout=slave, stderr=slave, env=shell_env, cwd=cwd, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.wait_for(b"$ ", "the shell's prompt")

    def read(self):
        while select.select([self.master], [], [], 0)[0]:
            try:
                piece = os.read(self.master, 65536)
            except OSError:
                return False
            if not piece:
                return False
            self.shown += piece
        return True

    def wait_for(self, text, what, timeout=30):
        def seen():
            self.read()
            return text in self.shown
        wait_until(what + " in the recorded terminal", seen, timeout)

    def run(self, command):
        """Types a command and waits for the prompt after its output."""
        start = len(self.shown)
        os.write(self.master, command.encode() + b"\r")

        def prompt_again():
            self.read()
            end_of_command = self.shown.find(b"\n", start)
            return end_of_command >= 0 and self.shown.find(b"$ ", end_of_command) >= 0

        wait_until(f"\"{command}\" to finish", prompt_again, 30)

    def exit(self):
        os.write(self.master, b"exit\r")
        try:
            status = self.process.wait(30)
        except subprocess.TimeoutExpired:
            raise JourneyFailure("the recorded shell did not end after exit") from None
        self.read()
        os.close(self.master)
        self.master = None
        return status

    def kill(self):
        end_process(self.process)
        if self.master is not None:
            os.close(self.master)
            self.master = None


# ---- one journey ----

class Journey:
    def __init__(self, name, out, corvane, recorder, scene, suppressions):
        self.name = name
        self.out = out
        self.corvane = corvane
        self.recorder = recorder
        self.scene = scene
        self.step_name = "setting up"
        self.shots = 0
        self.app = None
        self.status = None
        self.shells = []
        shutil.rmtree(out, ignore_errors=True)
        for folder in ("home", "data", "config", "run", "screenshots"):
            os.makedirs(os.path.join(out, folder))
        os.chmod(os.path.join(out, "run"), 0o700)
        self.home = os.path.join(out, "home")
        self.data = os.path.join(out, "data", "Corvane")
        self.dump = os.path.join(out, "scene-dump.json")
        self.log = open(os.path.join(out, "corvane.log"), "wb")
        self.x = XServer(self.log)
        self.screen = ScreenReader(self.x.display)
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.x.display,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(out, "data"),
            "XDG_CONFIG_HOME": os.path.join(out, "config"),
            "XDG_RUNTIME_DIR": os.path.join(out, "run"),
            # No session bus: Qt's D-Bus thread would leak a block in libdbus.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
            "LSAN_OPTIONS": f"suppressions={suppressions}",
            "LANG": "C.UTF-8",
            "TZ": "UTC",
        })
        for variable in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
            self.env.pop(variable, None)

    # -- steps --

    @contextlib.contextmanager
    def step(self, name, screenshot=True):
        """One step of the journey: a failure inside names it; a screenshot of
        the screen after it when asked."""
        self.step_name = name
        print(f"[{self.name}] {name}", flush=True)
        try:
            yield
        except JourneyFailure as failure:
            raise JourneyFailure(f"step \"{name}\": {failure}") from None
        if screenshot:
            self.screenshot(name)

    def screenshot(self, label):
        self.shots += 1
        slug = "".join(c if c.isalnum() else "-" for c in label.lower()).strip("-")
        path = os.path.join(self.out, "screenshots", f"{self.shots:02d}-{slug[:60]}.png")
        try:
            screen = self.screen.image(0, 0, *SCREEN)
            with open(path, "wb") as f:
                f.write(screen.png())
        except (OSError, JourneyFailure) as e:
            print(f"[{self.name}] no screenshot {path}: {e}", file=sys.stderr)
        return path

    # -- the application --

    def start(self, *arguments, scene=None):
        """Corvane on the journey's scene, or on the scene file given."""
        self.status = None
        self.app = subprocess.Popen(
            [self.corvane, "--scene", scene or self.scene, "--dump-scene", self.dump, *arguments],
            env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, cwd=self.home)
        self.wait_window("^Simulated desktop$", "the Simulated desktop window")

    def start_again(self, timeout=60):
        """Corvane started once more, as a person would, while one runs: the
        finished process, with what it wrote."""
        try:
            return subprocess.run([self.corvane, "--scene", self.scene], env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, cwd=self.home, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"the second start still runs {timeout} s later") from None

    def running(self):
        return self.app is not None and self.app.poll() is None

    def check_running(self):
        if self.app is not None and self.app.poll() is not None:
            raise JourneyFailure(f"Corvane ended with status {self.app.returncode} (see corvane.log)")

    def wait_exit(self, timeout=30):
        try:
            self.status = self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure(f"Corvane still runs {timeout} s later") from None
        return self.status

    def read_scene(self):
        """The simulated desktop as it stands, read back as a scene."""
        self.check_running()
        self.forget_scene()
        self.app.send_signal(signal.SIGUSR1)
        wait_until("the scene dump", lambda: os.path.exists(self.dump) or self.check_running(), 20)
        with open(self.dump) as f:
            return json.load(f)

    def forget_scene(self):
        with contextlib.suppress(FileNotFoundError):
            os.remove(self.dump)

    def keep_last_scene(self, name):
        """A copy of the scene Corvane wrote when it ended, to start on."""
        path = os.path.join(self.out, name)
        self.last_scene()
        shutil.copyfile(self.dump, path)
        return path

    def last_scene(self):
        """The scene Corvane wrote when it ended."""
        try:
            with open(self.dump) as f:
                return json.load(f)
        except FileNotFoundError:
            raise JourneyFailure("Corvane wrote no scene when it ended") from None

    def windows(self, scene=None):
        """Title → (frame, minimised) of every window of the scene."""
        scene = scene or self.read_scene()
        return {w["title"]: (tuple(w["frame"]), w.get("minimized", False))
                for app in scene.get("applications", []) for w in app.get("windows", [])}

    def settled_windows(self, what, predicate, timeout=20):
        """Waits until the windows satisfy predicate and stay put (an
        animation has ended); gives them."""
        last = [None]

        def settled():
            now = self.windows()
            still = now == last[0]
            last[0] = now
            return now if still and predicate(now) else None

        return wait_until(what, settled, timeout, interval=0.15)

    def documents(self):
        """The documents in the data folder, by name relative to it; not the
        lock and socket by which a running Corvane keeps a second away."""
        found = {}
        for folder, _, files in os.walk(self.data):
            for name in files:
                path = os.path.join(folder, name)
                if folder == self.data and name in ("instance.lock", "instance.socket"):
                    continue
                found[os.path.relpath(path, self.data)] = os.stat(path).st_mtime_ns
        return found

    def document(self, name):
        with open(os.path.join(self.data, name)) as f:
            return json.load(f)

    # -- X --

    def xdotool(self, *arguments, check=True):
        result = subprocess.run(["xdotool", *map(str, arguments)], env=self.env, capture_output=True, text=True,
                                timeout=20)
        if check and result.returncode != 0:
            raise JourneyFailure(f"xdotool {' '.join(map(str, arguments))} failed: {result.stderr.strip()}")
        return result.stdout

    def find_windows(self, name):
        """Visible windows whose title matches the regular expression."""
        self.check_running()
        found = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
        return [int(w) for w in found.split()]

    def wait_window(self, name, what, timeout=30):
        windows = wait_until(what + " to show", lambda: self.find_windows(name), timeout)
        return windows[0]

    def wait_no_window(self, name, what, timeout=20):
        wait_until(what + " to close", lambda: not self.find_windows(name), timeout)

    def wait_no_window_of(self, window, what, timeout=20):
        """Waits until the window is no longer shown."""
        wait_until(what + " to close", lambda: window not in self.panels(), timeout)

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).split():
            key, _, value = line.partition("=")
            values[key] = value
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def panels(self):
        """Visible floating panels of Corvane: windows without a title of
        their own, which Qt names after the application."""
        self.check_running()
        found = self.xdotool("search", "--onlyvisible", "--class", "Corvane", check=False)
        return [w for w in map(int, found.split()) if self.xdotool("getwindowname", w, check=False).strip() == "Corvane"]

    def count_pixels(self, window, area, colour):
        """How many pixels in the area (x, y, width, height) of the window
        the predicate `colour(r, g, b)` accepts."""
        try:
            geometry = self.geometry(window)
        except JourneyFailure:
            raise JourneyFailure(f"window {window} is no longer shown") from None
        image = self.screen.image(*geometry)
        x, y, w, h = area
        count = 0
        for row in range(max(0, y), min(image.height, y + h)):
            start = 3 * (image.width * row + max(0, x))
            line = image.rgb[start:start + 3 * max(0, min(w, image.width - x))]
            count += sum(1 for i in range(0, len(line), 3) if colour(line[i], line[i + 1], line[i + 2]))
        return count

    def wait_for_pixels(self, what, window, area, colour, count=20, timeout=20):
        """Waits until the window shows at least `count` pixels of the colour
        in the area: for what X cannot tell otherwise, such as a row shown."""
        wait_until(what, lambda: self.count_pixels(window, area, colour) >= count, timeout, interval=0.2)

    def hover(self, window, x, y):
        """The pointer to (x, y) inside the window."""
        left, top, _, _ = self.geometry(window)
        # A synchronous move waits for the pointer to move, for long when it
        # is there already (a second click on the same button).
        at = dict(part.split(":") for part in self.xdotool("getmouselocation").split()[:2])
        if (int(at["x"]), int(at["y"])) != (left + x, top + y):
            self.xdotool("mousemove", "--sync", left + x, top + y)

    def click(self, window, x, y, button=1):
        """A click at (x, y) inside the window."""
        self.hover(window, x, y)
        self.xdotool("click", button)

    def drag(self, window, *points, steps=10, dwell=0.3):
        """Presses at the first point inside the window, moves through the
        others and lets go at the last, in small steps: a drag under Xvfb
        without a window manager starts only after some slow moves, and a
        drop target may change under the pointer (a collapsed stack opens
        when a drag enters it), so the drag rests `dwell` seconds at every
        point after the first."""
        left, top, _, _ = self.geometry(window)
        x, y = points[0]
        self.xdotool("mousemove", "--sync", left + x, top + y)
        self.xdotool("mousedown", 1)
        time.sleep(0.1)
        for to in points[1:]:
            for i in range(1, steps + 1):
                self.xdotool("mousemove", "--sync", left + round(x + (to[0] - x) * i / steps),
                             top + round(y + (to[1] - y) * i / steps))
                time.sleep(0.03)
            x, y = to
            # A last small move, as a hand would make, for the drop target
            # to see the drag where it rests.
            self.xdotool("mousemove", "--sync", left + x + 1, top + y)
            time.sleep(dwell)
        self.xdotool("mouseup", 1)

    def focused(self):
        """The window that has the keyboard."""
        found = self.xdotool("getwindowfocus", check=False).split()
        return int(found[0]) if found else None

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.xdotool("key", "--delay", 40, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    # -- recorded sessions --

    def history_folder(self):
        folder = os.path.join(self.data, "History")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        return folder

    def record_shell(self, cwd=None):
        """A zsh recorded into the history folder; recording is on (the
        folder holds its "enabled" flag)."""
        folder = self.history_folder()
        open(os.path.join(folder, "enabled"), "a").close()
        shell = RecordedShell(self.recorder, folder, self.env, cwd or self.home)
        self.shells.append(shell)
        return shell

    # -- the end --

    def close(self):
        for shell in self.shells:
            shell.kill()
        if self.app is not None:
            end_process(self.app, 20)
        self.screen.close()
        self.x.stop()
        self.log.close()


def run(journeys):
    """main() of journeys.py: runs the journey named on the command line.

        journeys.py NAME --corvane EXE --recorder EXE --scenes DIR --out DIR --suppressions FILE
    """
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("journey", choices=sorted(journeys))
    for option in ("--corvane", "--recorder", "--scenes", "--out", "--suppressions"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    out = os.path.join(args.out, args.journey)
    scene = os.path.join(args.scenes, args.journey + ".json")
    journey = Journey(args.journey, out, args.corvane, args.recorder, scene, args.suppressions)
    try:
        journeys[args.journey](journey)
    except JourneyFailure as failure:
        journey.screenshot("failed " + journey.step_name)
        print(f"[{args.journey}] FAILED {failure}", file=sys.stderr)
        print(f"[{args.journey}] screenshots and corvane.log are in {out}", file=sys.stderr)
        journey.close()
        return 1
    except BaseException:
        journey.screenshot("failed " + journey.step_name)
        journey.close()
        raise
    journey.close()
    print(f"[{args.journey}] passed; screenshots in {os.path.join(out, 'screenshots')}")
    return 0
