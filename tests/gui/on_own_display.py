#!/usr/bin/env python3
"""Runs a command on an X server of its own and returns its exit status.

Tests that type keys or move the pointer through the server (xdotool) change what every
program on that server sees: the keys held down, the pointer's place, the window in front.
Run on the display the other tests share, they would play into those tests and those tests'
windows into them.

Usage: on_own_display.py COMMAND [ARGUMENT ...]
"""
import os
import subprocess
import sys


def main():
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1300x24", "-nolisten",
                               "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_fd)
    try:
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            print("on_own_display: Xvfb did not start", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=":" + number)
        env.pop("XAUTHORITY", None)
        return subprocess.run(sys.argv[1:], env=env).returncode
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


if __name__ == "__main__":
    sys.exit(main())
