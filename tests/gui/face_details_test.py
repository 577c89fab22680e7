#!/usr/bin/env python3
"""Details of the face on a private X server, driven with real input (xdotool) and checked on
the screen's pixels and on the files written, in the standalone program and in the VST3
plug-in's editor shown by a bare host, with and without a compositing manager (xcompmgr), at
the scale of a first start (0.75) and, without the compositing manager, at 1.0 as well:

- popup lists (the main menu, the key list, a knob's menu) show their rounded card and
  nothing around it, by day and at night; the knob's value bubble shows no box either;
- the bubble says the value being set while the knob is dragged;
- the octave shown is the one playing: the arrows and the radio stay within -1..+1, and an
  octave of +2 set by the host lights no cell and is written beside the caption;
- the wave browser's title is not hidden under its search field;
- SAVE AS... takes the typed name at once: "  My: Pad? " and Return save "My Pad".

Usage: face_details_test.py --app STANDALONE --host VST3_HOST --out FOLDER
"""
import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import threading
import time
from collections import deque

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standalone_face_test import FIRST_START_SCALE, SHOW_SECONDS, Failure, Session, run  # noqa: E402

# Changes smaller than this (0..255, on any channel) are not counted as a change: a part
# repainted under another clip may come out a level apart.
CHANGE_LEVEL = 3
# Outside its card a list may only darken the face (its shadow): a corner of what changed may
# not come out brighter than before by more than this, nor darker than this under a bubble.
CORNER_TOLERANCE = 8.0

# Places on the design grid.
MENU_TITLE = (430, 22)
KEY_WINDOW = (908, 209)
CURVE_KNOB = (50, 452)
GLIDE_KNOB = (116, 282)
ABOVE_GLIDE = (116, 150)      # plate with no control under it
QUIET_PLATE = (60, 560)
OCTAVE_CELLS = [(872 + 28 * i, 364, 30, 48) for i in range(3)]
OCTAVE_CAPTION_VALUE = (927, 401, 20, 10)
GLIDE_COLUMN = (0, 44, 234, 400)
KEY_DISPLAY = (877, 187, 63, 44)
THEME_SWITCH = (944, 22)
SCREEN = (244, 214, 572, 316)
LIVE_READOUTS = (530, 229, 286, 24)


# ---- pictures -----------------------------------------------------------------------------

class Picture:
    """The pixels of a screenshot, as 8-bit RGB."""

    def __init__(self, path, live_box):
        self.path = path
        self.live_box = live_box
        size = run("identify", "-format", "%w %h", path, capture=True).split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"], check=True,
                                   stdout=subprocess.PIPE, timeout=60).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def brightness(self, x, y):
        return sum(self.pixel(x, y)) / 3.0

    def same_as(self, other, box=None):
        """Whether nothing changed between the two in the box (or anywhere)."""
        x, y, w, h = box if box is not None else (0, 0, self.width, self.height)
        for row in range(y, y + h):
            a = 3 * (row * self.width + x)
            if self.data[a:a + 3 * w] != other.data[a:a + 3 * w]:
                if any(changed(self, other, px, row) for px in range(x, x + w)):
                    return False
        return True


def live(picture, x, y):
    """Whether the pixel lies on the screen's live readouts (the CPU meter and peaks), which
    change on their own."""
    lx, ly, lw, lh = picture.live_box
    return lx <= x < lx + lw and ly <= y < ly + lh


def changed(before, after, x, y):
    if live(after, x, y):
        return False
    a, b = before.pixel(x, y), after.pixel(x, y)
    return max(abs(a[i] - b[i]) for i in range(3)) >= CHANGE_LEVEL


def largest_change(before, after, box=None):
    """The bounding box (x, y, w, h) of the largest connected patch of changed pixels, or None."""
    bx, by, bw, bh = box if box is not None else (0, 0, after.width, after.height)
    seen = set()
    best, best_count = None, 0
    for y in range(by, by + bh):
        for x in range(bx, bx + bw):
            if (x, y) in seen or not changed(before, after, x, y):
                continue
            seen.add((x, y))
            queue = deque([(x, y)])
            count, x0, y0, x1, y1 = 0, x, y, x, y
            while queue:
                px, py = queue.popleft()
                count += 1
                x0, y0, x1, y1 = min(x0, px), min(y0, py), max(x1, px), max(y1, py)
                for nx in (px - 1, px, px + 1):
                    for ny in (py - 1, py, py + 1):
                        if (bx <= nx < bx + bw and by <= ny < by + bh and (nx, ny) not in seen
                                and changed(before, after, nx, ny)):
                            seen.add((nx, ny))
                            queue.append((nx, ny))
            if count > best_count:
                best, best_count = (x0, y0, x1 - x0 + 1, y1 - y0 + 1), count
    return best


def changed_pixels(before, after, box):
    x, y, w, h = box
    return sum(1 for py in range(y, y + h) for px in range(x, x + w) if changed(before, after, px, py))


def corner_changes(before, after, box):
    """Brightness after minus before at the four corners of a box, each the mean of 2 x 2 pixels."""
    x, y, w, h = box
    result = []
    for cx, cy in ((x, y), (x + w - 2, y), (x, y + h - 2), (x + w - 2, y + h - 2)):
        pixels = [(cx + dx, cy + dy) for dx in (0, 1) for dy in (0, 1)]
        result.append(sum(after.brightness(*p) - before.brightness(*p) for p in pixels) / 4.0)
    return result


def red_ink(picture, box):
    """How many pixels of the box are plainly red (the face's red for "on")."""
    x, y, w, h = box
    count = 0
    for py in range(y, y + h):
        for px in range(x, x + w):
            r, g, b = picture.pixel(px, py)
            count += 1 if r > g + 60 and r > b + 60 else 0
    return count


def dark_ink_columns(picture, box, background_brightness, contrast=50):
    """The x positions (in the box) of columns holding a pixel much darker than the background."""
    x, y, w, h = box
    return [px - x for px in range(x, x + w)
            if any(picture.brightness(px, py) < background_brightness - contrast for py in range(y, y + h))]


# ---- the program under test -----------------------------------------------------------------

class Face:
    """One program on its own X server: the standalone, or the plug-in's editor in the bare
    host, optionally under a compositing manager."""

    def __init__(self, program, out, name, compositing=False, env=None, scale=FIRST_START_SCALE):
        self.session = Session(program, out, scale)
        self.name = name
        self.compositing = compositing
        self.extra_env = env or {}
        self.compositor = None
        self.count = 0

    def start(self):
        s = self.session
        s.start_display()
        s.env.update(self.extra_env)
        if self.compositing:
            self.compositor = subprocess.Popen(["xcompmgr"], env=s.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
            wait_for(lambda: compositor_running(s.env), "xcompmgr to start")
        s.start_audio()
        s.start_program()

    def stop(self):
        if self.compositor is not None and self.compositor.poll() is None:
            self.compositor.terminate()
            self.compositor.wait(timeout=10)
        self.session.stop_all()

    # Input.
    def move(self, point):
        sx, sy = self.session.screen_point(*point)
        run("xdotool", "mousemove", str(sx), str(sy), env=self.session.env)

    def click(self, point, button=1):
        """The move and the press in one go, as a hand gives them: given apart, on a loaded
        machine the program can see the pointer rest on the control long enough to show its
        tooltip before the press reaches it, and that tooltip then reads as the list opening."""
        sx, sy = self.session.screen_point(*point)
        run("xdotool", "mousemove", str(sx), str(sy), "click", str(button), env=self.session.env)

    def key(self, *keys):
        run("xdotool", "key", *keys, env=self.session.env)

    # Output.
    def shot(self, label):
        self.count += 1
        return Picture(self.session.shot(f"{self.name}_{self.count:02d}_{label}"), self.box(LIVE_READOUTS))

    def box(self, rect):
        return self.session.grid_crop(rect)

    def wait_shot(self, label, condition, what):
        """Screenshots until one meets the condition; fails after SHOW_SECONDS."""
        deadline = time.monotonic() + SHOW_SECONDS
        while True:
            picture = self.shot(label)
            if condition(picture):
                return picture
            if time.monotonic() > deadline:
                raise Failure(f"{self.name}: {what} did not show within {SHOW_SECONDS:.0f} s")
            time.sleep(0.25)

    def rest_shot(self, label):
        """A screenshot of the face at rest with the pointer on the quiet plate, put there by a
        click. A busy program may show the tooltip of the control the pointer comes from at the
        pointer's new place before it has seen the move, and keep it there through screenshots;
        it shows none where the pointer was last pressed, and a click dismisses one shown.
        Under load such a tooltip can come up after the click that brought the pointer, so a
        second click, given once the face has settled with the pointer already on the plate,
        dismisses it."""
        self.click(QUIET_PLATE)
        self.steady_shot(label)
        self.click(QUIET_PLATE)
        return self.steady_shot(label)

    def steady_shot(self, label):
        """A screenshot once two taken in a row are the same."""
        deadline = time.monotonic() + SHOW_SECONDS
        previous = self.shot(label)
        while True:
            time.sleep(0.25)
            picture = self.shot(label)
            if picture.same_as(previous):
                return picture
            if time.monotonic() > deadline:
                raise Failure(f"{self.name}: the face did not come to rest within {SHOW_SECONDS:.0f} s")
            previous = picture


class PointerMoving:
    """Within the block the pointer rests on the point but for a pixel to and fro, five times a
    second. A knob's value bubble shows while the pointer moves over the knob and goes 1.6 s
    after it stops, which on a busy machine is less than the time between two screenshots."""

    def __init__(self, face, point):
        self.env = face.session.env
        self.x, self.y = face.session.screen_point(*point)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.wiggle, daemon=True)

    def move(self, dx):
        run("xdotool", "mousemove", str(self.x + dx), str(self.y), env=self.env)

    def wiggle(self):
        dx = 0
        while not self.stop.wait(0.2):
            dx = 1 - dx
            self.move(dx)

    def __enter__(self):
        self.move(0)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()
        self.move(0)
        return False


def wait_for(condition, what, timeout=SHOW_SECONDS):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"{what} did not happen within {timeout:.0f} s")
        time.sleep(0.1)


def compositor_running(env):
    """Whether a compositing manager holds the selection of screen 0."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(env["DISPLAY"].encode())
    if not display:
        return False
    try:
        return x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)) != 0
    finally:
        x11.XCloseDisplay(display)


# ---- the checks -----------------------------------------------------------------------------

def inner(rect, by):
    x, y, w, h = rect
    return (x + by, y + by, w - 2 * by, h - 2 * by)


def expect_only_the_card(face, label, before, opened, report):
    """The largest patch that changed when a list or a bubble opened has no box around it: its
    corners show the face as before (a shadow may darken them a little)."""
    box = largest_change(before, opened)
    if box is None or box[2] < 20 or box[3] < 12:
        raise Failure(f"{face.name}: the {label} did not show ({box})")
    corners = corner_changes(before, opened, box)
    report.append(f"{face.name}: {label} at {box}, corners {[round(c, 1) for c in corners]}")
    if any(abs(c) > CORNER_TOLERANCE for c in corners):
        raise Failure(f"{face.name}: the {label} sits in a box: its corners changed by "
                      f"{[round(c, 1) for c in corners]} (at most {CORNER_TOLERANCE}); the box {box} "
                      f"of {os.path.basename(opened.path)} against {os.path.basename(before.path)}")
    return box


def close_list(face, label, before, box):
    """Escape closes the list: what it covered shows again (but for a stray level)."""
    face.key("Escape")
    face.wait_shot(f"{label}_closed", lambda p: changed_pixels(before, p, box) * 100 < box[2] * box[3],
                   f"the {label} closing")


def check_list(face, label, open_list, report):
    before = face.rest_shot(f"{label}_before")
    open_list()
    face.wait_shot(f"{label}_opening", lambda p: not p.same_as(before), f"the {label}")
    opened = face.steady_shot(f"{label}_open")
    box = expect_only_the_card(face, label, before, opened, report)
    close_list(face, label, before, box)


def check_knob(face, report, menu=True):
    """The hover bubble first, then the right-click menu once the bubble has gone. A host that
    offers its own parameter menus (the bare host does) gets no menu of the face."""
    before = face.rest_shot("knob_before")
    with PointerMoving(face, CURVE_KNOB):
        bubble = face.wait_shot("bubble", lambda p: not p.same_as(before), "the knob's value bubble")
    expect_only_the_card(face, "value bubble", before, bubble, report)
    face.wait_shot("bubble_gone", lambda p: p.same_as(before), "the bubble going")
    if not menu:
        return
    run("xdotool", "click", "3", env=face.session.env)  # where the pointer rests: no new bubble
    face.wait_shot("knob_menu_opening", lambda p: not p.same_as(before), "the knob's menu")
    opened = face.steady_shot("knob_menu_open")
    box = expect_only_the_card(face, "knob menu", before, opened, report)
    close_list(face, "knob menu", before, box)


def check_lists(face, report, knob_menu=True):
    check_list(face, "main menu", lambda: face.click(MENU_TITLE), report)
    check_list(face, "key list", lambda: face.click(KEY_WINDOW), report)
    check_knob(face, report, knob_menu)


def go_to_night(face):
    face.click(THEME_SWITCH)
    face.move(QUIET_PLATE)
    plate = face.box((QUIET_PLATE[0], QUIET_PLATE[1], 1, 1))
    face.wait_shot("night", lambda p: p.brightness(plate[0], plate[1]) < 100, "the night face")


def check_bubble_follows_the_drag(face, report):
    """While the GLIDE knob is dragged and held, the bubble reads what the same value reads
    when the pointer comes back to the knob later."""
    column = face.box(GLIDE_COLUMN)   # the knob, its readout and its bubble
    keys = face.box(KEY_DISPLAY)
    face.move(ABOVE_GLIDE)
    rest = face.steady_shot("glide_rest")
    sx, sy = face.session.screen_point(*GLIDE_KNOB)
    env = face.session.env
    run("xdotool", "mousemove", str(sx), str(sy), "mousedown", "1", env=env)
    for step in range(1, 16):
        run("xdotool", "mousemove", str(sx), str(sy - 6 * step), env=env)
    # A key after the moves: once the key display shows it, every move before it was handled.
    face.key("Left")
    held = face.wait_shot("glide_held", lambda p: not p.same_as(rest, keys), "the key display")
    run("xdotool", "mouseup", "1", env=env)
    face.move(ABOVE_GLIDE)
    gone = face.wait_shot("glide_released", lambda p: not p.same_as(held, column), "the drag's bubble going")
    gone = face.steady_shot("glide_released")
    with PointerMoving(face, GLIDE_KNOB):
        hover = face.wait_shot("glide_hover", lambda p: not p.same_as(gone, column), "the hover bubble")
    face.key("Right")  # back to the key of the other checks
    bubble = largest_change(gone, hover)
    differing = changed_pixels(held, hover, bubble) if bubble is not None else None
    report.append(f"{face.name}: GLIDE bubble at {bubble}, {differing} pixels differ between dragged and hovered")
    if bubble is None or differing > 3:
        raise Failure(f"{face.name}: the GLIDE bubble read otherwise while dragged than at rest at the same value")
    if held.same_as(rest, column):
        raise Failure(f"{face.name}: the GLIDE knob did not turn")


def cell_boxes(face):
    # Inside each face: neighbouring faces overlap by two units.
    return [face.box(inner(cell, 4)) for cell in OCTAVE_CELLS]


def check_octave_keys(face, report):
    """Up and Down stay within the radio's -1..+1; clicks on the cells set them."""
    cells = cell_boxes(face)
    caption = face.box(OCTAVE_CAPTION_VALUE)
    keys = face.box(KEY_DISPLAY)
    zero = face.rest_shot("octave_0")
    face.key("Up")
    plus = face.wait_shot("octave_plus1", lambda p: not p.same_as(zero, cells[2]), "octave +1")
    plus = face.steady_shot("octave_plus1")
    face.key("Up", "Up", "Left")
    after = face.wait_shot("octave_up_more", lambda p: not p.same_as(plus, keys), "the key display")
    if not all(after.same_as(plus, c) for c in cells) or red_ink(after, caption):
        raise Failure(f"{face.name}: Up went past the OCTAVE radio's +1")
    face.key("Right", "Down", "Down")
    minus = face.wait_shot("octave_minus1", lambda p: not p.same_as(zero, cells[0]), "octave -1")
    minus = face.steady_shot("octave_minus1")
    face.key("Down", "Left")
    after = face.wait_shot("octave_down_more", lambda p: not p.same_as(minus, keys), "the key display")
    if not all(after.same_as(minus, c) for c in cells) or red_ink(after, caption):
        raise Failure(f"{face.name}: Down went past the OCTAVE radio's -1")
    face.key("Right")
    face.click((OCTAVE_CELLS[1][0] + 15, OCTAVE_CELLS[1][1] + 20))
    face.move(QUIET_PLATE)
    face.wait_shot("octave_0_again", lambda p: all(p.same_as(zero, c) for c in cells), "octave 0 from its cell")
    report.append(f"{face.name}: Up and Down stop at +1 and -1, the cells set the octave")


def check_octave_from_host(face, report):
    """The host set +2: no cell lights and the caption says +2; the radio's +1 then lights."""
    cells = cell_boxes(face)
    caption = face.box(OCTAVE_CAPTION_VALUE)
    face.move(QUIET_PLATE)
    two = face.steady_shot("octave_host_plus2")
    if red_ink(two, caption) < 4:
        raise Failure(f"{face.name}: an octave of +2 is not written beside the OCTAVE caption")
    face.click((OCTAVE_CELLS[2][0] + 15, OCTAVE_CELLS[2][1] + 20))
    face.move(QUIET_PLATE)
    face.wait_shot("octave_host_plus1", lambda p: red_ink(p, caption) == 0, "octave +1 from its cell")
    one = face.steady_shot("octave_host_plus1")
    if not (two.same_as(one, cells[0]) and two.same_as(one, cells[1])) or two.same_as(one, cells[2]):
        raise Failure(f"{face.name}: at +2 a cell of the OCTAVE radio was lit")
    report.append(f"{face.name}: +2 from the host lights no cell and is written beside the caption")


def preset_files(home):
    found = []
    for folder, _, files in os.walk(home):
        found += [os.path.join(folder, f) for f in files if f.endswith(".zembrik")]
    return found


def check_preset_typing(face, report):
    """SAVE AS... from the main menu, then typing at once: the typed name is saved."""
    env = face.session.env
    before = face.rest_shot("save_before")
    face.click(MENU_TITLE)
    face.wait_shot("save_menu", lambda p: not p.same_as(before), "the main menu")
    face.key("Up", "Return")  # the list's last item: SAVE AS...

    def dialog_windows():
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "SAVE PRESET"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()

    def dialog_open():
        return dialog_windows() != []

    def dialog_has_the_keys():
        focused = subprocess.run(["xdotool", "getwindowfocus"], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout.strip()
        return focused in dialog_windows()
    wait_for(dialog_open, "the SAVE PRESET dialog")
    # X shows a window before it can take the keyboard's focus, and the program gives the dialog
    # the focus (and its name field, at once) only then: keys typed in between, which a busy
    # program leaves plenty of time for, would reach the face behind the dialog.
    wait_for(dialog_has_the_keys, "the SAVE PRESET dialog taking the keys")
    run("xdotool", "type", "--delay", "40", "  My: Pad? ", env=env)
    face.key("Return")
    expected = os.path.join(face.session.home, "Music", "Zembrik", "Presets", "My Pad.zembrik")
    wait_for(lambda: os.path.isfile(expected) and not dialog_open(), "saving the preset \"My Pad\"")
    files = preset_files(face.session.home)
    if files != [expected]:
        raise Failure(f"{face.name}: saving wrote {files}, not only {expected}")
    with open(expected, encoding="utf-8") as f:
        if 'zembrikPreset="My Pad"' not in f.read():
            raise Failure(f"{face.name}: the preset file does not carry the name My Pad")
    report.append(f"{face.name}: typed \"  My: Pad? \" and Return saved {os.path.basename(expected)}")


def check_wave_browser_title(face, report):
    """The browser (opened by the design aid) shows its title beside the search field."""
    middle = face.box((SCREEN[0] + 400, SCREEN[1] + 200, 1, 1))
    face.wait_shot("browser", lambda p: sum(p.pixel(middle[0], middle[1])) > 3 * 240, "the wave browser")
    browser = face.steady_shot("browser")
    # From the search field's left edge to the close mark, inside the row's outlines.
    left, right = SCREEN[0] + 12, SCREEN[0] + SCREEN[2] - 12 - 26
    band = face.box((left + 3, SCREEN[1] + 16, right - left - 6, 18))
    columns = dark_ink_columns(browser, band, 250)
    scale = face.session.editor[2] / 980.0
    title_left = round((SCREEN[0] + 12 + 220 + 10 - left - 3) * scale)
    title = [c for c in columns if c >= title_left - round(4 * scale)]
    report.append(f"{face.name}: browser title ink from {title[0] if title else None} to "
                  f"{title[-1] if title else None} px (title place from {title_left} px)")
    if not title or title[0] > title_left + round(4 * scale) or title[-1] - title[0] < 150 * scale:
        raise Failure(f"{face.name}: the wave browser's title is not shown whole beside its search field")
    search = [c for c in columns if c < title_left - round(12 * scale)]
    if not search:
        raise Failure(f"{face.name}: the wave browser's search field shows nothing")


# ---- main -------------------------------------------------------------------------------------

def run_face(face, checks, report):
    try:
        face.start()
        for check in checks:
            check(face, report)
    finally:
        face.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xprop", "import", "convert", "identify", "xcompmgr"):
        if shutil.which(tool) is None:
            print(f"missing {tool}: run scripts/setup", file=sys.stderr)
            return 1
    os.makedirs(args.out, exist_ok=True)

    def night_lists(face, report):
        go_to_night(face)
        check_lists(face, report)

    def plugin_lists(face, report):
        check_lists(face, report, knob_menu=False)
        go_to_night(face)
        check_lists(face, report, knob_menu=False)

    standalone_checks = [check_bubble_follows_the_drag, check_lists, check_octave_keys, check_preset_typing,
                         night_lists]
    plugin_checks = [check_octave_from_host, plugin_lists]
    host_octave = {"ZEMBRIK_HOST_PARAMETER": "Octave=2"}
    faces = [
        (Face(args.app, args.out, "standalone"), standalone_checks),
        (Face(args.app, args.out, "standalone_xcompmgr", compositing=True), [check_lists, night_lists]),
        (Face(args.host, args.out, "vst3", env=host_octave), plugin_checks),
        (Face(args.host, args.out, "vst3_xcompmgr", compositing=True, env=host_octave), plugin_checks),
        (Face(args.app, args.out, "browser", env={"ZEMBRIK_DESIGN": "2"}), [check_wave_browser_title]),
        (Face(args.app, args.out, "standalone_1.0", scale=1.0), standalone_checks),
        (Face(args.host, args.out, "vst3_1.0", env=host_octave, scale=1.0), plugin_checks),
    ]
    report = []
    try:
        for face, checks in faces:
            run_face(face, checks, report)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print("\n".join(report))
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    print("\n".join(report))
    print(f"screenshots in {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
