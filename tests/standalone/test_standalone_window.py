#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Starts the built Standalone app on the X display (Xvfb in the tests), finds its window,
checks that it holds the 405 x 540 editor, and closes it with its close button."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

APP = sys.argv.pop(1)
EDITOR_WIDTH, EDITOR_HEIGHT = 405, 540
# The app's own title bar and frame around the editor stay within this.
MAX_CHROME = 120


def click_close_button(window, width):
    """Clicks the close button at the right end of the app's own title bar, as a user would
    (with no window manager on the display, the app draws its title bar itself)."""
    subprocess.run(["xdotool", "mousemove", "--window", str(window), str(width - 12), str(12), "click", "1"], check=True)


def find_window(timeout, pid):
    """The app's window; other tests' windows may share the display."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "^KALVO$"],
                               capture_output=True, text=True)
        if found.stdout.split():
            return int(found.stdout.split()[0])
        time.sleep(0.2)
    return None


class StandaloneWindowTest(unittest.TestCase):
    def test_opens_the_editor_and_closes_cleanly(self):
        env = dict(os.environ, HOME=tempfile.mkdtemp())  # its settings file goes there
        app = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = find_window(20, app.pid)
            self.assertIsNotNone(window, "no KALVO window appeared")

            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                                      capture_output=True, text=True, check=True).stdout
            size = dict(line.split("=") for line in geometry.split())
            width, height = int(size["WIDTH"]), int(size["HEIGHT"])
            self.assertGreaterEqual(width, EDITOR_WIDTH)
            self.assertGreaterEqual(height, EDITOR_HEIGHT)
            self.assertLess(width, EDITOR_WIDTH + MAX_CHROME)
            self.assertLess(height, EDITOR_HEIGHT + MAX_CHROME)

            # The first click can land before the app handles input: click until it quits.
            for _ in range(10):
                click_close_button(window, width)
                try:
                    self.assertEqual(app.wait(timeout=2), 0)
                    break
                except subprocess.TimeoutExpired:
                    continue
            else:
                self.fail("the app did not quit from its close button")
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
