#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Starts the built Standalone app on the X display (Xvfb in the tests), finds its window,
checks that it holds the 405 x 540 editor, and closes it with its close button; and what
its "Save current state..." dialog suggests."""

import os
import stat
import subprocess
import sys
import tempfile
import time
import unittest

APP = sys.argv.pop(1)
EDITOR_WIDTH, EDITOR_HEIGHT = 405, 540
# The app's own title bar and frame around the editor stay within this.
MAX_CHROME = 120
# Where the app draws its Options button, at the left of its own title bar.
OPTIONS_BUTTON = (30, 12)
# A stand-in for zenity, the file dialog the framework runs on Linux: it notes its
# working folder and arguments, and is cancelled.
FAKE_ZENITY = """#!/bin/sh
if [ "$1" = "--version" ]; then echo 4.0.0; exit 0; fi
{ pwd; for argument in "$@"; do echo "$argument"; done; } > "$ZENITY_NOTES"
exit 1
"""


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


    def save_dialog_arguments(self, home):
        """Options, then "Save current state...": the dialog's working folder and arguments."""
        tools = tempfile.mkdtemp()
        zenity = os.path.join(tools, "zenity")
        with open(zenity, "w") as script:
            script.write(FAKE_ZENITY)
        os.chmod(zenity, stat.S_IRWXU)
        notes = os.path.join(tools, "notes")
        env = dict(os.environ, HOME=home, PATH=tools + os.pathsep + os.environ["PATH"], ZENITY_NOTES=notes)
        app = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = find_window(20, app.pid)
            self.assertIsNotNone(window, "no KALVO window appeared")
            deadline = time.monotonic() + 20
            while not os.path.exists(notes) and time.monotonic() < deadline:
                # The menu opens on its first item; the next is "Save current state...".
                subprocess.run(["xdotool", "mousemove", "--window", str(window), *map(str, OPTIONS_BUTTON), "click", "1"], check=True)
                time.sleep(0.5)
                subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
                time.sleep(0.5)
            with open(notes) as noted:
                folder, *arguments = noted.read().splitlines()
            return folder, arguments
        finally:
            app.kill()
            app.wait()

    def test_save_dialog_suggests_a_state_file_in_the_documents_folder(self):
        home = tempfile.mkdtemp()
        os.mkdir(os.path.join(home, "Documents"))
        folder, arguments = self.save_dialog_arguments(home)
        self.assertIn("--title=Save current state", arguments)
        self.assertEqual((folder, arguments[-1]), (os.path.join(home, "Documents"), "--filename=KALVO.state"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
