#!/usr/bin/env python3
"""How much of one core the standalone program's message thread spends on the face, view by
view: the program runs on a private X server at a chosen scale, a pad holds a chord, and the
thread's user and system time (/proc/<pid>/task/<tid>/stat) is read over a fixed span.

Every view runs in a fresh program with a settings file of its own (scale, day or night):
  idle    the face at rest, nothing sounds
  chord   the chord screen while a chord sounds
  engine  the ENGINE view while a chord sounds
  tour    the tour's first card over the sounding face
  tour3   the tour's third card, whose glowing hole shows the screen live

Sounding views are measured once the chord has sounded for as long as the chord screen's
history reaches back (7 s): until then the trails grow from one side of the plot to the
other, and so does their drawing, so a view reached sooner would be measured cheaper.

The audio goes to an ALSA "file" device whose named pipe is read here at real time (32-bit
float stereo at 44.1 kHz), so the voices and the screen move as they do on a sound card.
With --shots, each view also leaves a screenshot of the editor, taken after the audio was
held still for a moment (the screen then stops moving), for comparing two builds pixel by
pixel.

This is a measurement for people, not a test: it asserts nothing.

Usage: face_cpu.py --app PROGRAM [--views idle,chord,engine,tour,tour3] [--theme day,night]
                   [--seconds 15] [--scale 1.0] [--shots FOLDER]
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
BYTES_PER_SECOND = 44100 * 2 * 4
WM_ATOMS = ("WM_PROTOCOLS,WM_TAKE_FOCUS,WM_DELETE_WINDOW,_NET_WM_PING,WM_CHANGE_STATE,WM_STATE,"
            "_NET_WM_WINDOW_TYPE,_NET_WM_STATE,_NET_WM_STATE_HIDDEN,_NET_WM_WINDOW_TYPE_NORMAL,"
            "_NET_WM_WINDOW_TYPE_COMBO")

# Design-grid points the views are reached by.
PAD = (438, 150)
ENGINE_BUTTON = (916, 497)
HELP = (895, 22)
TOUR_NEXT = (60, 560)  # anywhere off the card steps the tour on
HISTORY_SECONDS = 7.0  # what the chord screen shows of the past


def run(*command, env=None):
    return subprocess.run(command, env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=60).stdout.decode()


class AudioPipe(threading.Thread):
    """Drains the program's audio at real time; `paused` stops reading, which holds the audio
    thread (and so the screen) still."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.stop = False
        self.paused = False
        self.sound_bytes = 0

    def run(self):
        chunk = BYTES_PER_SECOND // 100
        while not self.stop:
            try:
                with open(self.path, "rb") as pipe:
                    due = time.monotonic()
                    while not self.stop:
                        if self.paused:
                            time.sleep(0.01)
                            due = time.monotonic()
                            continue
                        data = pipe.read(chunk)
                        if not data:
                            break
                        if data.count(0) != len(data):
                            self.sound_bytes += len(data)
                        due += len(data) / BYTES_PER_SECOND
                        time.sleep(max(0.0, due - time.monotonic()))
            except OSError:
                time.sleep(0.05)


class Program:
    def __init__(self, app, scale, night):
        self.work = tempfile.mkdtemp(prefix="zembrik-cpu-")
        home = os.path.join(self.work, "home")
        os.makedirs(os.path.join(home, "Kavlo"))
        with open(os.path.join(home, "Kavlo", "Zembrik.settings"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                    f'  <VALUE name="uiScale" val="{scale}"/>\n'
                    f'  <VALUE name="night" val="{1 if night else 0}"/>\n</PROPERTIES>\n')
        pipe = os.path.join(self.work, "audio.pipe")
        os.mkfifo(pipe)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write('pcm.zembrikcpu {\n    type file\n    slave.pcm "null"\n'
                    f'    file "{pipe}"\n    format "raw"\n'
                    '    hint { show on description "Zembrik measured output" }\n}\n')
        self.scale = scale
        self.xvfb = self.program = None
        self.audio = AudioPipe(pipe)
        self.audio.start()
        self.start_display(home)
        self.program = subprocess.Popen([app], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.find_window()

    def start_display(self, home):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1300x24",
                                      "-noreset", "-nolisten", "tcp"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, HOME=home)
        self.env.pop("XAUTHORITY", None)
        run("xprop", "-root", "-f", "ZEMBRIK_WM_ATOMS", "32a", "-set", "ZEMBRIK_WM_ATOMS", WM_ATOMS, env=self.env)

    def find_window(self):
        deadline = time.monotonic() + 30
        window = None
        while window is None and time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Zembrik"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            if found:
                window = found[0].decode()
            elif self.program.poll() is not None:
                raise RuntimeError(f"the program ended with {self.program.returncode}")
            else:
                time.sleep(0.2)
        if window is None:
            raise RuntimeError("no Zembrik window appeared")
        time.sleep(1.5)
        geometry = dict(line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", window,
                                                         env=self.env).split())
        wx, wy, ww, wh = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        editor_w, editor_h = round(GRID_W * self.scale), round(GRID_H * self.scale)
        border = (ww - editor_w) // 2
        self.editor = (wx + border, wy + wh - border - editor_h, editor_w, editor_h)

    def click(self, point, settle=1.0):
        x, y, w, _ = self.editor
        s = w / GRID_W
        run("xdotool", "mousemove", str(x + round(point[0] * s)), str(y + round(point[1] * s)), "click", "1",
            env=self.env)
        time.sleep(settle)

    def hold_chord(self):
        self.click(PAD)
        deadline = time.monotonic() + 60  # a busy machine may take long to start the sound
        while self.audio.sound_bytes == 0 and time.monotonic() < deadline:
            time.sleep(0.1)
        if self.audio.sound_bytes == 0:
            raise RuntimeError("the pad's chord was not heard")

    def message_thread_seconds(self):
        # JUCE runs the message loop on the program's main thread, whose id is the process id.
        pid = self.program.pid
        with open(f"/proc/{pid}/task/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime

    def measure(self, seconds):
        before, start = self.message_thread_seconds(), time.monotonic()
        time.sleep(seconds)
        used, elapsed = self.message_thread_seconds() - before, time.monotonic() - start
        return 100.0 * used / elapsed

    def shot(self, path):
        self.audio.paused = True
        time.sleep(1.5)  # sparks die out and the last repaint lands
        x, y, w, h = self.editor
        run("import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path, env=self.env)
        self.audio.paused = False

    def close(self):
        for process in (self.program, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.audio.stop = True
        shutil.rmtree(self.work, ignore_errors=True)


def reach(program, view):
    sounding_since = None
    if view != "idle":
        program.hold_chord()
        sounding_since = time.monotonic()
    if view == "engine":
        program.click(ENGINE_BUTTON)
    if view.startswith("tour"):
        program.click(HELP)
        for _ in range(int(view[4:] or 1) - 1):
            program.click(TOUR_NEXT)
    time.sleep(1.0)  # animations settle
    if sounding_since is not None:  # the screen's history fills with the chord
        time.sleep(max(0.0, sounding_since + HISTORY_SECONDS - time.monotonic()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--views", default="idle,chord,engine,tour,tour3")
    parser.add_argument("--theme", default="day,night")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--shots")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xprop", "import"):
        if shutil.which(tool) is None:
            print(f"missing {tool}: run scripts/setup", file=sys.stderr)
            return 1
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    print(f"message thread, % of one core over {args.seconds:g} s at scale {args.scale:g}")
    for theme in args.theme.split(","):
        for view in args.views.split(","):
            program = Program(args.app, args.scale, theme == "night")
            try:
                reach(program, view)
                percent = program.measure(args.seconds)
                if args.shots:
                    program.shot(os.path.join(args.shots, f"{view}_{theme}.png"))
                print(f"{view:8s} {theme:6s} {percent:6.1f} %", flush=True)
            except RuntimeError as e:
                print(f"{view:8s} {theme:6s} not measured: {e}", flush=True)
            finally:
                program.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
