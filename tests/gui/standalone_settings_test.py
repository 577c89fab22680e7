#!/usr/bin/env python3
"""Starts the standalone program with settings files crafted to hang or crash a parser (a
processing instruction before text, fifty thousand levels of nesting, an entity read from a file
the document type names, a value that JUCE parses when it saves the file) and checks that each
time the program comes up with its defaults, stays up, and answers: a click on the day/night
switch writes a good settings file in place of the crafted one.

The standalone window's own settings file (the audio set-up and the instrument's last state, in
~/.config) gets the same files, a pipe and instrument states that claim more bytes than they
hold: the program comes up with its defaults, the file is set aside whole beside itself, the
player is told in a message, and once it is closed the program answers. A file as the window
writes it stays where it is and brings no message.

Usage: standalone_settings_test.py --app PROGRAM
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from standalone_face_test import Failure, Session, SHOW_SECONDS  # noqa: E402

CRAFTED = {
    "a processing instruction before text": "<PROPERTIES><?p?>x</PROPERTIES>",
    "fifty thousand levels": "<PROPERTIES>" + "<a>" * 50000 + "</a>" * 50000 + "</PROPERTIES>",
    "an entity read from /dev/zero":
        '<!DOCTYPE PROPERTIES SYSTEM "/dev/zero"><PROPERTIES><VALUE name="night" val="&e;"/></PROPERTIES>',
    "a value that is markup": '<PROPERTIES><VALUE name="x" val="&lt;a&gt;&lt;?p?&gt;x&lt;/a&gt;"/></PROPERTIES>',
}


# Crafted only for the window's own file: it decodes the instrument's state at every start into a
# block of the size written before the full stop.
WINDOW_CRAFTED = {
    "a state that claims a negative size": '<PROPERTIES><VALUE name="filterState" val="-1.AAAA"/></PROPERTIES>',
    "a state that claims two hundred million bytes":
        '<PROPERTIES><VALUE name="filterState" val="200000000.AAAA"/></PROPERTIES>',
    "a pipe": None,
}

# A file as the window writes it.
WINDOW_GOOD = ('<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
               '  <VALUE name="filterState" val="3.AAAA"/>\n  <VALUE name="shouldMuteInput" val="1"/>\n'
               '</PROPERTIES>\n')

# The title of the message that tells the player the window's file was set aside.
SET_ASIDE_TITLE = "Audio settings"


def night_saved(path):
    """True when the settings file is a good one that asks for the night."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return False
    return any(v.get("name") == "night" and v.get("val") == "1" for v in root.iter("VALUE"))


def write_crafted(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if text is None:
        os.mkfifo(path)
    else:
        with open(path, "w") as f:
            f.write(text)


def answers(session, what):
    """Clicks the day/night switch and waits until it is saved in the interface's settings file."""
    settings = os.path.join(session.home, "Kavlo", "Zembrik.settings")
    session.click(944, 22, settle=0)
    deadline = time.monotonic() + SHOW_SECONDS
    while not night_saved(settings):
        if session.program.poll() is not None:
            raise Failure(f"with {what} the program ended with {session.program.returncode}")
        if time.monotonic() > deadline:
            raise Failure(f"with {what} the night switch wrote no settings file")
        time.sleep(0.2)
    if session.program.poll() is not None:
        raise Failure(f"with {what} the program ended with {session.program.returncode}")


def shown_windows(session, title):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=session.env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()


def close_message(session, what):
    """Waits for the message that the window's settings were set aside and presses its button."""
    deadline = time.monotonic() + SHOW_SECONDS
    while not (found := shown_windows(session, SET_ASIDE_TITLE)):
        if time.monotonic() > deadline:
            raise Failure(f"with {what} no message told that the settings were set aside")
        time.sleep(0.2)
    message = found[0].decode()
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", message], env=session.env, check=True,
        stdout=subprocess.PIPE).stdout.decode().splitlines())
    # The message's one button sits in the middle of its bottom edge.
    x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
    y = int(geometry["Y"]) + int(geometry["HEIGHT"]) - 22
    while shown_windows(session, SET_ASIDE_TITLE):
        if time.monotonic() > deadline:
            raise Failure(f"with {what} the message did not close")
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=session.env, check=True)
        time.sleep(0.5)


def check(app, what, text):
    session = Session(app, None)
    try:
        write_crafted(os.path.join(session.home, "Kavlo", "Zembrik.settings"), text)
        session.start_display()
        session.start_audio()
        session.start_program()  # fails unless the window shows at the size of a first start
        answers(session, what)
        print(f"{what}: the program came up with its defaults and answered")
    finally:
        session.stop_all()


def check_window_file(app, what, text):
    session = Session(app, None)
    try:
        settings = os.path.join(session.home, ".config", "Zembrik.settings")
        aside = settings + ".unreadable"
        write_crafted(settings, text)
        session.start_display()
        session.start_audio()
        session.start_program()
        if os.path.lexists(settings) or not os.path.lexists(aside):
            raise Failure(f"with {what} the file was not set aside")
        if text is None and not stat.S_ISFIFO(os.lstat(aside).st_mode):
            raise Failure(f"with {what} the pipe set aside is no longer a pipe")
        if text is not None:
            with open(aside) as f:
                if f.read() != text:
                    raise Failure(f"with {what} the file was not set aside whole")
        close_message(session, what)
        answers(session, what)
        print(f"{what} in the window's settings: set aside, the player told, the program answered")
    finally:
        session.stop_all()


def check_good_window_file(app):
    session = Session(app, None)
    try:
        settings = os.path.join(session.home, ".config", "Zembrik.settings")
        write_crafted(settings, WINDOW_GOOD)
        session.start_display()
        session.start_audio()
        session.start_program()
        answers(session, "a good file")
        if shown_windows(session, SET_ASIDE_TITLE) or os.path.exists(settings + ".unreadable"):
            raise Failure("a good file of the window's settings was set aside")
        print("a good file in the window's settings: kept, no message")
    finally:
        session.stop_all()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            print(f"missing {tool}: run scripts/setup", file=sys.stderr)
            return 1
    try:
        for what, text in CRAFTED.items():
            check(args.app, what, text)
        for what, text in {**CRAFTED, **WINDOW_CRAFTED}.items():
            check_window_file(args.app, what, text)
        check_good_window_file(args.app)
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
