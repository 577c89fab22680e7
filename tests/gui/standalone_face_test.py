#!/usr/bin/env python3
"""Starts the standalone program the way a player does, on a private X server, and checks
what it shows: screenshots of the whole window by day and by night and in the four views of
the lower panel, compared coarsely with the reference pictures; a real mouse click on a pad
that lights the pad and sounds; the quick-start tour opening and stepping. All of it twice: at
the scale of a first start (0.75, no settings file) and at 1.0 (a settings file that says so).

The audio goes to an ALSA "file" device whose file is a named pipe read here at a bounded
pace, so the program's audio thread runs at about real time and what it plays can be heard.

Usage: standalone_face_test.py --app PROGRAM --out FOLDER --references FOLDER
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

GRID_W, GRID_H = 980.0, 770.0
CELLS_X, CELLS_Y = 20, 16
# Largest mean colour difference (0..255, the mean of R, G and B) one cell may show, and the
# largest mean over all cells. A blank, shifted or unscaled face exceeds both by far.
CELL_TOLERANCE = 48.0
MEAN_TOLERANCE = 14.0
# How long the program may take to show (or sound) what a click did. On a loaded machine it
# was seen to take over eight seconds while a chord animated the screen under the open tour.
SHOW_SECONDS = 20.0
# The cards of the quick-start tour.
TOUR_CARDS = 14
# The exit status CTest reads as "skipped".
SKIPPED = 77
# The scale a first start opens the window at, and the others checked.
FIRST_START_SCALE = 0.75
SCALES = (FIRST_START_SCALE, 1.0)

WM_ATOMS = ("WM_PROTOCOLS,WM_TAKE_FOCUS,WM_DELETE_WINDOW,_NET_WM_PING,WM_CHANGE_STATE,WM_STATE,"
            "_NET_WM_WINDOW_TYPE,_NET_WM_STATE,_NET_WM_STATE_HIDDEN,_NET_WM_WINDOW_TYPE_NORMAL,"
            "_NET_WM_WINDOW_TYPE_COMBO")


class Failure(Exception):
    pass


def run(*command, env=None, capture=False):
    result = subprocess.run(command, env=env, check=True, stdout=subprocess.PIPE if capture else None,
                            stderr=subprocess.PIPE if capture else None, timeout=60)
    return result.stdout.decode() if capture else ""


# ---- pictures ---------------------------------------------------------------------------

def cell_means(path, crop=None):
    """Mean colour of each cell of a CELLS_X x CELLS_Y grid over the picture (or a crop of it)."""
    command = ["convert", path]
    if crop is not None:
        x, y, w, h = crop
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    command += ["-alpha", "off", "-colorspace", "sRGB", "-depth", "8", "-scale", f"{CELLS_X}x{CELLS_Y}!",
                "txt:-"]
    cells = {}
    for line in run(*command, capture=True).splitlines():
        if line.startswith("#"):
            continue
        position, rest = line.split(":", 1)
        cx, cy = (int(v) for v in position.split(","))
        values = rest.split("(", 1)[1].split(")", 1)[0].split(",")
        cells[(cx, cy)] = tuple(float(v) for v in values[:3])
    return cells


def compare(shot_cells, reference_cells):
    """Per-cell mean absolute colour difference; returns (worst cell, its difference, mean)."""
    diffs = {}
    for key, a in shot_cells.items():
        b = reference_cells[key]
        diffs[key] = sum(abs(a[i] - b[i]) for i in range(3)) / 3.0
    worst = max(diffs, key=diffs.get)
    return worst, diffs[worst], sum(diffs.values()) / len(diffs)


def measure_like(shot, shot_crop, reference, reference_crop):
    worst, worst_diff, mean = compare(cell_means(shot, shot_crop), cell_means(reference, reference_crop))
    return worst_diff <= CELL_TOLERANCE and mean <= MEAN_TOLERANCE, worst, worst_diff, mean


def expect_like(name, shot, shot_crop, reference, reference_crop, report):
    ok, worst, worst_diff, mean = measure_like(shot, shot_crop, reference, reference_crop)
    report.append(f"{name}: mean difference {mean:.1f}, worst cell {worst} {worst_diff:.1f}")
    if not ok:
        raise Failure(f"{name} differs from {os.path.basename(reference)}: mean {mean:.1f} "
                      f"(at most {MEAN_TOLERANCE}), cell {worst} {worst_diff:.1f} (at most {CELL_TOLERANCE})")


def region_mean(path, crop):
    x, y, w, h = crop
    out = run("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-alpha", "off", "-colorspace", "sRGB",
              "-depth", "8", "-scale", "1x1!", "txt:-", capture=True)
    line = [l for l in out.splitlines() if not l.startswith("#")][0]
    values = line.split("(", 1)[1].split(")", 1)[0].split(",")
    return tuple(float(v) for v in values[:3])


def brightness(colour):
    return sum(colour) / 3.0


def colour_distance(a, b):
    return sum(abs(a[i] - b[i]) for i in range(3)) / 3.0


# ---- the audio pipe ---------------------------------------------------------------------

class AudioPipe(threading.Thread):
    """Reads the program's audio from the named pipe at a bounded pace and notes when it
    stops being silent."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.stop = False
        self.bytes_read = 0
        self.first_sound_at = None
        self.sound_bytes = 0

    def run(self):
        chunk = 16384
        while not self.stop:
            try:
                with open(self.path, "rb") as pipe:
                    while not self.stop:
                        data = pipe.read(chunk)
                        if not data:
                            break
                        self.bytes_read += len(data)
                        if data.count(0) != len(data):
                            self.sound_bytes += len(data)
                            if self.first_sound_at is None:
                                self.first_sound_at = time.monotonic()
                        time.sleep(0.01)  # about 1.6 MB/s: a few times real time, never a flood
            except OSError:
                time.sleep(0.05)


# ---- the session ------------------------------------------------------------------------

class Session:
    def __init__(self, app, out, scale=FIRST_START_SCALE):
        self.app = app
        self.out = out
        self.scale = scale
        self.work = tempfile.mkdtemp(prefix="zembrik-gui-")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        if scale != FIRST_START_SCALE:  # else a first start: no settings file at all
            os.makedirs(os.path.join(self.home, "Kavlo"))
            with open(os.path.join(self.home, "Kavlo", "Zembrik.settings"), "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                        f'  <VALUE name="uiScale" val="{scale}"/>\n</PROPERTIES>\n')
        self.xvfb = None
        self.program = None
        self.audio = None
        self.env = None
        self.window = None
        self.editor = None  # (x, y, w, h) of the editor inside the window

    def start_display(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1300x24",
                                      "-noreset", "-nolisten", "tcp"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, HOME=self.home)
        self.env.pop("XAUTHORITY", None)
        # No window manager runs: create the atoms JUCE expects one to have made. The server
        # never resets (-noreset), so they stay.
        run("xprop", "-root", "-f", "ZEMBRIK_WM_ATOMS", "32a", "-set", "ZEMBRIK_WM_ATOMS", WM_ATOMS, env=self.env)

    def start_audio(self):
        pipe = os.path.join(self.work, "audio.pipe")
        os.mkfifo(pipe)
        # The default device is the pipe as well: whatever the machine's own ALSA setup routes
        # it to (a sound server, a card, nothing), the program's output lands here.
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write('pcm.zembriktest {\n    type file\n    slave.pcm "null"\n'
                    f'    file "{pipe}"\n    format "raw"\n'
                    '    hint { show on description "Zembrik test output" }\n}\n'
                    'pcm.!default {\n    type plug\n    slave.pcm "zembriktest"\n}\n')
        self.audio = AudioPipe(pipe)
        self.audio.start()

    def start_program(self):
        self.program = subprocess.Popen([self.app], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Zembrik"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            if found:
                self.window = found[0].decode()
                break
            if self.program.poll() is not None:
                raise Failure(f"the program ended with {self.program.returncode}")
            time.sleep(0.2)
        if self.window is None:
            raise Failure("no Zembrik window appeared")
        geometry = self.settled_geometry(time.monotonic() + 30)
        self.window_box = (geometry["X"], geometry["Y"], geometry["WIDTH"], geometry["HEIGHT"])
        # The editor fills the window below the title bar, inside an even border, at the
        # session's scale of the design size.
        editor_w, editor_h = round(GRID_W * self.scale), round(GRID_H * self.scale)
        border = (geometry["WIDTH"] - editor_w) // 2
        if border < 0 or border > 20:
            raise Failure(f"the window is {geometry['WIDTH']} wide, not the {editor_w} of scale {self.scale}")
        self.editor = (border, geometry["HEIGHT"] - border - editor_h, editor_w, editor_h)
        self.wait_for_face(time.monotonic() + 30)

    def settled_geometry(self, deadline):
        """The window's geometry once two readings half a second apart agree: a busy program
        may still be placing or sizing its window when it first shows."""
        last = None
        while True:
            geometry = {}
            for line in run("xdotool", "getwindowgeometry", "--shell", self.window, env=self.env,
                            capture=True).splitlines():
                key, value = line.split("=")
                geometry[key] = int(value) if value.lstrip("-").isdigit() else value
            if geometry == last:
                return geometry
            if time.monotonic() > deadline:
                raise Failure("the window kept moving or changing size")
            last = geometry
            time.sleep(0.5)

    def wait_for_face(self, deadline):
        """Returns once the editor shows a painted face rather than an empty window, so that the
        first click reaches a program that is drawing and answering."""
        path = os.path.join(self.home, "first_paint.png")
        while True:
            x, y, w, h = self.editor
            run("import", "-silent", "-window", "root", "-crop",
                f"{w}x{h}+{self.window_box[0] + x}+{self.window_box[1] + y}", "+repage", path, env=self.env)
            spread = float(run("convert", path, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]",
                               "info:", env=self.env, capture=True))
            if spread > 0.02:
                return
            if time.monotonic() > deadline:
                raise Failure("the window showed no face")
            time.sleep(0.2)

    def screen_point(self, gx, gy):
        """The screen position of a design-grid point."""
        x, y, w, _ = self.editor
        s = w / GRID_W
        return (self.window_box[0] + x + round(gx * s), self.window_box[1] + y + round(gy * s))

    def click(self, gx, gy, settle=0.6):
        sx, sy = self.screen_point(gx, gy)
        run("xdotool", "mousemove", str(sx), str(sy), "click", "1", env=self.env)
        time.sleep(settle)

    def shot(self, name, whole_window=False):
        """A screenshot of the editor (or of the whole window, title bar included)."""
        path = os.path.join(self.out, name + ".png")
        x, y, w, h = (0, 0) + self.window_box[2:] if whole_window else self.editor
        run("import", "-silent", "-window", "root", "-crop",
            f"{w}x{h}+{self.window_box[0] + x}+{self.window_box[1] + y}", "+repage", path, env=self.env)
        return path

    def settled_shot(self, name, crop, reference, reference_crop, timeout=SHOW_SECONDS):
        """A screenshot taken again until it looks like the reference or the time is up: a
        busy program (a loaded test machine) may take a while to show the result of a click."""
        deadline = time.monotonic() + timeout
        while True:
            path = self.shot(name)
            if measure_like(path, crop, reference, reference_crop)[0] or time.monotonic() > deadline:
                return path
            time.sleep(0.3)

    def grid_crop(self, rect):
        """A design-grid rectangle in the pixels of an editor screenshot."""
        s = self.editor[2] / GRID_W
        return tuple(round(v * s) for v in rect)

    def stop_all(self):
        for process in (self.program, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        if self.audio is not None:
            self.audio.stop = True
        shutil.rmtree(self.work, ignore_errors=True)


def reference_crop(path, rect_grid):
    """A design-grid rectangle in the pixels of a 2x reference picture (origin (0, 0))."""
    return tuple(round(v * 2) for v in rect_grid)


def check(session, references, report):
    day = os.path.join(references, "preview_day.png")
    night = os.path.join(references, "preview_night.png")
    face = (0, 0, 980, 770)
    upper = (0, 0, 980, 600)
    band = (0, 600, 980, 170)

    # The checks must be able to fail: the reference against itself shifted by 24 units.
    worst, worst_diff, mean = compare(cell_means(day, (48, 0, 1912, 1540)), cell_means(day, (0, 0, 1912, 1540)))
    if worst_diff <= CELL_TOLERANCE and mean <= MEAN_TOLERANCE:
        raise Failure("the comparison does not notice a shifted face")

    closed = session.settled_shot("face_day_closed", None, day, None)
    session.shot("window_day", whole_window=True)
    expect_like("day, closed", closed, None, day, None, report)

    # The four views, by day: the upper face stays, the lower band shows the panel.
    session.click(92, 640)
    k2 = os.path.join(references, "face_k2_day.png")
    knobs = session.settled_shot("face_day_knobs", session.grid_crop(band), k2, None)
    expect_like("day, knobs view, upper face", knobs, session.grid_crop(upper), day, reference_crop(day, upper),
                report)
    expect_like("day, knobs view, panel", knobs, session.grid_crop(band), k2, None, report)

    session.click(190, 644)
    k3 = os.path.join(references, "face_k3_day.png")
    drawings = session.settled_shot("face_day_drawings", session.grid_crop(band), k3, None)
    expect_like("day, drawings view, panel", drawings, session.grid_crop(band), k3, None, report)

    session.click(212, 644)
    k7 = os.path.join(references, "face_k7_day.png")
    note_fx = session.settled_shot("face_day_notefx", session.grid_crop(band), k7, None)
    expect_like("day, note effects view, panel", note_fx, session.grid_crop(band), k7, None, report)

    session.click(92, 640)
    closed_again = session.settled_shot("face_day_closed_again", None, day, None)
    expect_like("day, closed again", closed_again, None, day, None, report)

    # ENGINE lights its button and puts the wave view on the screen; a second click takes it off.
    engine_button = session.grid_crop((875, 481, 82, 31))
    resting = region_mean(closed_again, engine_button)
    session.click(916, 497)
    deadline = time.monotonic() + SHOW_SECONDS
    while True:
        engine = session.shot("engine_view")
        if colour_distance(resting, region_mean(engine, engine_button)) >= 2.0 or time.monotonic() > deadline:
            break
        time.sleep(0.3)
    report.append(f"ENGINE button: {resting} at rest, {region_mean(engine, engine_button)} on")
    if colour_distance(resting, region_mean(engine, engine_button)) < 2.0:
        raise Failure("the ENGINE button did not light")
    session.click(916, 497)
    closed_again = session.settled_shot("face_day_closed_again", None, day, None)

    # The program plays into the pipe from its start, silence until a chord sounds; a busy
    # program may take a while to open its device.
    deadline = time.monotonic() + SHOW_SECONDS
    while session.audio.bytes_read == 0 and time.monotonic() < deadline:
        time.sleep(0.1)
    if session.audio.bytes_read == 0:
        raise Failure("the program played no audio at all")

    # A real press on pad 2 lights it while held; its chord sounds when released.
    pad = (399, 96, 78, 102)
    before = region_mean(closed_again, session.grid_crop(pad))
    silent_bytes = session.audio.sound_bytes
    sx, sy = session.screen_point(438, 150)
    run("xdotool", "mousemove", str(sx), str(sy), "mousedown", "1", env=session.env)
    deadline = time.monotonic() + SHOW_SECONDS
    while True:
        time.sleep(0.3)
        pressed = session.shot("pad_pressed")
        lit = region_mean(pressed, session.grid_crop(pad))
        if colour_distance(before, lit) >= 4.0 or time.monotonic() > deadline:
            break
    run("xdotool", "mouseup", "1", env=session.env)
    report.append(f"pad 2: mean colour {before} at rest, {lit} pressed")
    if colour_distance(before, lit) < 4.0:
        raise Failure(f"pad 2 did not light while pressed ({before} -> {lit})")
    if silent_bytes != 0:
        raise Failure("the program was not silent before the pad was pressed")
    deadline = time.monotonic() + SHOW_SECONDS
    while session.audio.sound_bytes == 0 and time.monotonic() < deadline:
        time.sleep(0.1)
    if session.audio.sound_bytes == 0:
        raise Failure("the pad's chord was not heard")
    report.append(f"pad 2: {session.audio.sound_bytes} bytes of sound after the click")

    # The tour: the help button opens it dimmed over the face; a click steps to the pads.
    session.click(895, 22, settle=1.0)
    plain = brightness(region_mean(closed_again, session.grid_crop((0, 600, 980, 170))))
    deadline = time.monotonic() + SHOW_SECONDS
    while True:
        tour0 = session.shot("tour_card_1")
        dimmed = brightness(region_mean(tour0, session.grid_crop((0, 600, 980, 170))))
        if dimmed <= plain * 0.85 or time.monotonic() > deadline:
            break
        time.sleep(0.3)
    pads_dim = brightness(region_mean(tour0, session.grid_crop((235, 96, 570, 102))))
    report.append(f"tour card 1: keyboard brightness {dimmed:.0f} (without the tour {plain:.0f})")
    if dimmed > plain * 0.85:
        raise Failure("the tour did not open over the face")
    session.click(60, 560, settle=1.0)
    # A click is never given twice: on a loaded machine the program may take many seconds to
    # get to it, and a second click would then skip a card.
    deadline = time.monotonic() + SHOW_SECONDS
    while True:
        tour1 = session.shot("tour_card_2")
        pads_lit = brightness(region_mean(tour1, session.grid_crop((235, 96, 570, 102))))
        if pads_lit >= pads_dim + 10 or time.monotonic() > deadline:
            break
        time.sleep(0.3)
    report.append(f"tour card 2: pads brightness {pads_lit:.0f} (card 1: {pads_dim:.0f})")
    if pads_lit < pads_dim + 10:
        raise Failure("the tour's second card does not show the pads")
    # Clicking on through the cards ends the tour after the last one: a click for each card
    # left and one to end it, given at once (the program takes them in order, however late),
    # then a bounded wait for the plain face. The whole face is compared: a card may light the
    # keyboard or any other part alone.
    whole = session.grid_crop(face)
    face_plain = brightness(region_mean(closed_again, whole))
    for _ in range(TOUR_CARDS - 1):
        session.click(60, 560, settle=0.2)
    deadline = time.monotonic() + SHOW_SECONDS
    while True:
        closing = session.shot("tour_closing")
        if brightness(region_mean(closing, whole)) >= face_plain * 0.97 or time.monotonic() > deadline:
            break
        time.sleep(0.3)
    if brightness(region_mean(closing, whole)) < face_plain * 0.97:
        raise Failure("the tour did not close after its last card")
    os.remove(os.path.join(session.out, "tour_closing.png"))

    # Night: the day/night switch of the top bar.
    session.click(944, 22, settle=1.0)
    night_shot = session.settled_shot("face_night_closed", None, night, None)
    expect_like("night, closed", night_shot, None, night, None, report)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--references", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xprop", "import", "convert"):
        if shutil.which(tool) is None:
            print(f"missing {tool}: run scripts/setup", file=sys.stderr)
            return 1
    # The references are kept beside the repository, where CI has them; a clone alone skips.
    missing = [name for name in ("preview_day.png", "preview_night.png", "face_k2_day.png", "face_k3_day.png",
                                 "face_k7_day.png") if not os.path.isfile(os.path.join(args.references, name))]
    if missing:
        message = f"reference pictures {', '.join(missing)} not found in {args.references}"
        if os.environ.get("CI"):
            print(f"{message}, and CI needs them", file=sys.stderr)
            return 1
        print(f"skipped: {message} (configure with -DZEMBRIK_FACE_REFERENCES=FOLDER)")
        return SKIPPED
    report = []
    for scale in SCALES:
        out = os.path.join(args.out, f"scale_{scale:g}")
        os.makedirs(out, exist_ok=True)
        session = Session(args.app, out, scale)
        report.append(f"-- scale {scale:g}")
        try:
            session.start_display()
            session.start_audio()
            session.start_program()
            check(session, args.references, report)
        except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
            print("\n".join(report))
            print(f"FAILED at scale {scale:g}: {e}", file=sys.stderr)
            return 1
        finally:
            session.stop_all()
    print("\n".join(report))
    print(f"screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
