#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""The Standalone app on a private display at each scale a desktop can give it: its window is
the editor at that scale with the app's own title bar and banner scaled alike, and the plates,
the knob and the dot ring sit where `kalvo-snapshot --scale` draws them; the editor lies on
whole physical pixels, so it is that picture unshifted."""

import itertools
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import art_regions  # noqa: E402
from desktop import PATIENCE_S, SCREEN, STEP_S, Desktop  # noqa: E402

APP, SNAPSHOT = sys.argv.pop(1), sys.argv.pop(1)
# The app's chrome in logical pixels: its frame on each side, and above the editor the title
# bar and the "No audio device found" banner (the tests' machines have no audio device).
FRAME = 1
TITLE_BAR_AND_BANNER = 26 + 30
# At a fractional scale the frame and the banner end between physical pixels, inside the
# editor's outermost pixels, which they then share.
SHARED_EDGE = 1
# xsettingsd holds Xft/DPI in 1024ths of a dot per inch.
DPI_UNITS = 1024

XFT_DPI_192 = "Xft.dpi:\t192\n"
# How each desktop gives its scale, and the scale the app must then take.
CASES = [
    ("nothing set", {}, 1.0),
    ("Xft/DPI 120, as KDE serves 125 %", {"xsettings": [f"Xft/DPI {120 * DPI_UNITS}"]}, 1.25),
    ("window scale 1 with Xft/DPI 144, as KDE serves 150 %",
     {"xsettings": ["Gdk/WindowScalingFactor 1", f"Xft/DPI {144 * DPI_UNITS}"]}, 1.5),
    ("window scale 2 with Xft/DPI 192, as GNOME serves 200 %",
     {"xsettings": ["Gdk/WindowScalingFactor 2", f"Xft/DPI {192 * DPI_UNITS}"]}, 2.0),
    ("the Xft.dpi X resource at 192", {"resources": XFT_DPI_192}, 2.0),
    ("GDK_SCALE=2", {"env": {"GDK_SCALE": "2"}}, 2.0),
]
GNOME_200 = CASES[3][1]
# A desktop at 100 %, and the scales its user then changes to while the app runs.
DESKTOP_100 = ["Gdk/WindowScalingFactor 1", f"Xft/DPI {96 * DPI_UNITS}"]
CHANGES = [("to 200 %", GNOME_200["xsettings"], 2.0),
           ("to 150 %", CASES[2][1]["xsettings"], 1.5),
           ("back to 100 %", DESKTOP_100, 1.0)]
# When the app starts beside its window manager: once it is ready, as both start at log-in, or
# while the manager has taken over the screen but is still starting (held until the app has asked
# to be shown and settled): seconds after, or None.
WINDOW_MANAGER_STARTS = [("once the window manager is ready", None),
                         ("as the window manager starts", 0.0),
                         ("0.3 s after the window manager", 0.3),
                         ("while the window manager is still starting", "held")]


def settled(process):
    """Whether the process has used no processor time over a step."""
    def used():
        with open(f"/proc/{process.pid}/stat") as stat:
            user, system = stat.read().rsplit(")", 1)[1].split()[11:13]
        return int(user) + int(system)
    before = used()
    time.sleep(STEP_S)
    return used() == before


class Standalone:
    """The app started on the desktop with a private HOME, optionally holding its settings."""

    def __init__(self, desktop, env=None, settings=None, started=lambda process: None):
        self.home = tempfile.mkdtemp()
        if settings:
            os.makedirs(os.path.join(self.home, ".config"))
            with open(os.path.join(self.home, ".config", "KALVO.settings"), "w") as file:
                file.write(settings)
        self.desktop = desktop
        self.process = subprocess.Popen([APP], env=dict(desktop.env, HOME=self.home, **(env or {})),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            started(self.process)
            self.window = desktop.wait_for(self.find_window)
        except BaseException:
            self.close()
            raise

    def find_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^KALVO$"],
                               env=self.desktop.env, capture_output=True, text=True).stdout.split()
        return int(found[0]) if found else None

    def close(self):
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class StandaloneScaleTest(unittest.TestCase):
    def open(self, scale, xsettings=(), resources="", env=None, settings=None, window_manager=False,
             desktop=None, started=lambda process: None):
        """The app's window on a desktop set up so, or on `desktop`, its picture and the art at
        the scale."""
        desktop = desktop or self.enterContext(Desktop(xsettings, resources, window_manager))
        app = Standalone(desktop, env, settings, started)
        self.addCleanup(app.close)
        self.assertIsNotNone(app.window, "no KALVO window appeared")
        picture = desktop.capture(app.window)
        self.assertIsNotNone(picture, "the window never showed a settled picture")
        return desktop.window_rectangle(app.window), picture, art_regions.render_art(SNAPSHOT, scale)

    def assert_layers_in_place(self, picture, art, scale):
        frame = round(FRAME * scale)
        origin = (frame, picture.height - frame - art.height)
        self.assertEqual(art_regions.misplaced(picture, art, origin, scale), [])

    def assert_on_whole_pixels(self, picture, art, scale):
        """At one of the whole pixels around where the chrome ends, the editor's picture is the
        art: an editor between pixels is resampled and differs everywhere."""
        chrome = (FRAME * scale, (FRAME + TITLE_BAR_AND_BANNER) * scale)
        corners = itertools.product(*({math.floor(end), math.ceil(end)} for end in chrome))
        inside = (SHARED_EDGE, SHARED_EDGE, art.width - SHARED_EDGE, art.height - SHARED_EDGE)
        expected = art.crop(inside)
        differences = {(x, y): art_regions.difference(picture.crop((x + inside[0], y + inside[1], x + inside[2], y + inside[3])),
                                                      expected).mean()
                       for x, y in corners}
        corner = min(differences, key=differences.get)
        self.assertLessEqual(differences[corner], art_regions.MEAN_TOLERANCE,
                             f"mean difference at each corner: {differences}")

    def assert_window_at(self, rectangle, picture, art, scale):
        _, _, width, height = rectangle
        # Chrome and editor are rounded to whole pixels separately.
        self.assertAlmostEqual(width, art.width + 2 * FRAME * scale, delta=1.5)
        self.assertAlmostEqual(height, art.height + (2 * FRAME + TITLE_BAR_AND_BANNER) * scale, delta=1.5)
        self.assert_layers_in_place(picture, art, scale)
        self.assert_on_whole_pixels(picture, art, scale)

    def test_window_is_the_editor_at_the_desktop_scale(self):
        for name, setting, scale in CASES:
            with self.subTest(name):
                self.assert_window_at(*self.open(scale, **setting), scale)

    def open_beside_window_manager(self, start):
        """The app's window at 2x, the app started `start` seconds after Openbox, once Openbox
        is ready (None), or while Openbox is held ("held")."""
        if start is None:
            return self.open(2.0, resources=XFT_DPI_192, window_manager=True)
        desktop = self.enterContext(Desktop(resources=XFT_DPI_192))
        if start != "held":
            desktop.start_window_manager()
            time.sleep(start)
            return self.open(2.0, desktop=desktop)
        activation_requested = desktop.watch_activation_requests()
        desktop.start_window_manager(held=True)

        def release_once_settled(process):
            activation_requested.wait(PATIENCE_S)
            desktop.wait_for(lambda: settled(process))
            desktop.release_window_manager()
        return self.open(2.0, desktop=desktop, started=release_once_settled)

    def test_first_launch_under_a_window_manager_opens_centred_at_the_desktop_scale(self):
        # A window manager frames and places the window as the app shows it; the app used to
        # take the frame's interim place for its own and open in the screen's corner. Openbox
        # still starting took the app's requests and acted on them only at its next event: the
        # window stayed unmapped at 1 x 1.
        for name, start in WINDOW_MANAGER_STARTS:
            with self.subTest(name):
                rectangle, picture, art = self.open_beside_window_manager(start)
                left, top, width, height = rectangle
                self.assertAlmostEqual(left + width / 2, SCREEN[0] / 2, delta=1.5)
                self.assertAlmostEqual(top + height / 2, SCREEN[1] / 2, delta=1.5)
                self.assert_window_at(rectangle, picture, art, 2.0)

    def test_a_scale_changed_while_the_app_runs_resizes_and_redraws_its_window(self):
        desktop = self.enterContext(Desktop(DESKTOP_100))
        app = Standalone(desktop)
        self.addCleanup(app.close)
        self.assertIsNotNone(app.window, "no KALVO window appeared")
        self.assertIsNotNone(desktop.capture(app.window), "the window never showed a settled picture")
        for name, xsettings, scale in CHANGES:
            with self.subTest(name):
                desktop.serve_xsettings(xsettings)
                art = art_regions.render_art(SNAPSHOT, scale)
                expected_width = art.width + 2 * FRAME * scale

                def rescaled_picture():
                    rectangle = desktop.window_rectangle(app.window)
                    if abs(rectangle[2] - expected_width) > 1.5:
                        return None
                    picture = desktop.capture(app.window)
                    return (rectangle, picture) if picture is not None else None

                found = desktop.wait_for(rescaled_picture)
                self.assertIsNotNone(found, f"the window stayed {desktop.window_rectangle(app.window)[2:]}")
                self.assert_window_at(*found, art, scale)

    def test_a_position_saved_at_1x_keeps_the_window_whole_and_on_screen_at_2x(self):
        # Near the far corner of the screen as a 1x session sees it: past the edge at 2x.
        right, bottom = SCREEN[0] - art_regions.EDITOR_SIZE[0] - 20, SCREEN[1] - art_regions.EDITOR_SIZE[1] - 80
        saved = ('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
                 f'  <VALUE name="windowX" val="{right}"/>\n  <VALUE name="windowY" val="{bottom}"/>\n</PROPERTIES>\n')
        (left, top, width, height), picture, art = self.open(2.0, settings=saved, **GNOME_200)
        self.assertGreaterEqual(min(left, top), 0)
        self.assertLessEqual(left + width, SCREEN[0])
        self.assertLessEqual(top + height, SCREEN[1])
        self.assertEqual(picture.size[0] - 2 * FRAME * 2, art.width)
        self.assert_layers_in_place(picture, art, 2.0)

    def test_a_window_stretched_by_the_window_manager_keeps_its_layers_together(self):
        desktop = self.enterContext(Desktop())
        app = Standalone(desktop)
        self.addCleanup(app.close)
        self.assertIsNotNone(app.window, "no KALVO window appeared")
        # Stretched once the app has settled: it sets its own size while it starts.
        self.assertIsNotNone(desktop.capture(app.window), "the window never showed a settled picture")
        _, _, width, height = desktop.window_rectangle(app.window)
        # Until the app has drawn its title bar across the new width, the new part is bare black.
        title_bar_end = (2 * width - 1, FRAME)

        def stretched_picture():
            if desktop.window_rectangle(app.window)[2:] != (2 * width, 2 * height):
                desktop.run(["xdotool", "windowmove", str(app.window), "0", "0",
                             "windowsize", str(app.window), str(2 * width), str(2 * height)])
                return None
            shown = desktop.capture(app.window)
            return shown if shown is not None and shown.size == (2 * width, 2 * height) and shown.getpixel(title_bar_end) != (0, 0, 0) else None

        picture = desktop.wait_for(stretched_picture)
        self.assertIsNotNone(picture, "the app never drew its stretched window")
        art = art_regions.render_art(SNAPSHOT, 1.0)
        # The editor keeps its size at the top left of the space below the chrome.
        origin = (FRAME, FRAME + TITLE_BAR_AND_BANNER)
        self.assertEqual(art_regions.misplaced(picture, art, origin, 1.0), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
