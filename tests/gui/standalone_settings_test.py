#!/usr/bin/env python3
"""Starts the standalone program with settings files crafted to hang or crash a parser (a
processing instruction before text, fifty thousand levels of nesting, an entity read from a file
the document type names, a value that JUCE parses when it saves the file) and checks that each
time the program comes up with its defaults, stays up, and answers: a click on the day/night
switch writes a good settings file in place of the crafted one.

Usage: standalone_settings_test.py --app PROGRAM
"""
import argparse
import os
import shutil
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


def night_saved(path):
    """True when the settings file is a good one that asks for the night."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return False
    return any(v.get("name") == "night" and v.get("val") == "1" for v in root.iter("VALUE"))


def check(app, what, text):
    session = Session(app, None)
    try:
        settings = os.path.join(session.home, "Kavlo", "Zembrik.settings")
        os.makedirs(os.path.dirname(settings))
        with open(settings, "w") as f:
            f.write(text)
        session.start_display()
        session.start_audio()
        session.start_program()  # fails unless the window shows at the size of a first start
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
        print(f"{what}: the program came up with its defaults and answered")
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
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
