#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""KALVO's editor in Ardour's own GUI at Ardour's GUI and font scaling of 100 %, 150 % and 200 %,
for the LV2 and the VST3, on a private display: the editor must be 405 x 540 at that scale in
whole physical pixels, and show what `kalvo-snapshot --scale` draws, layers in place, sharp.
At 100 % Ardour widens its window, and the plug-in's in it, to its toolbar: the editor keeps
its size at the window's top left.

Ardour passes its scale to LV2 UIs as the ui:scaleFactor option and to VST3 views as a content
scale factor; the editor itself must turn either into a window of whole pixels with its layers
aligned.

Each case starts Ardour afresh: its own HOME with the scale in ui_config (`font-scale`, in
1024ths of a percent, as Preferences > Appearance writes it), the first-run wizard marked as done
and the Dummy backend chosen; a session made by Ardour's Lua runner with KALVO on a track and its
editor window marked open, as Ardour saves a session whose plug-in window was left open, so that
Ardour opens the editor as it loads the session.

KALVO_ARDOUR names the Ardour to run: ardour7 (Debian 12's 7.3, the default) or ardour8 (Debian 13's
8.12). KALVO_ARDOUR_CAPTURES, when set, names a folder that keeps each picture taken.

Usage: test_ardour_editor_scale.py LV2-BUNDLE VST3-BUNDLE KALVO-SNAPSHOT"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path
from xml.etree import ElementTree

from PIL import ImageGrab

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "scale"))
import art_regions  # noqa: E402
from desktop import SCREEN, Desktop  # noqa: E402

LV2_BUNDLE, VST3_BUNDLE, SNAPSHOT = (Path(arg).resolve() for arg in sys.argv[1:4])
del sys.argv[1:4]

ARDOUR = os.environ.get("KALVO_ARDOUR", "ardour7")
ARDOUR_GUI = "ardour"
ARDOUR_LUA = f"{ARDOUR}-lua"
ARDOUR_LIBS = f"/usr/lib/{ARDOUR}"
VST3_SCANNER = f"{ARDOUR_LIBS}/ardour-vst3-scanner"
CAPTURES = os.environ.get("KALVO_ARDOUR_CAPTURES")
CASES = [(plugin_format, percent) for plugin_format in ("LV2", "VST3") for percent in (100, 150, 200)]
# Ardour 7.3 on an idle machine shows the editor 5 s after it starts, and a step of the Lua
# runner takes 3 s; on a loaded one they may take several times as long before they count as hung.
OPEN_TIMEOUT = 60
LUA_TIMEOUT = 60
# The editor counts as settled once its window and picture stay the same for this many looks,
# this far apart.
SETTLED_LOOKS = 3
SETTLE_S = 0.5
# Ardour's first-run wizard is skipped when this marker (".a" and its major version) exists, and
# the audio setup dialog when the last engine state it saved is active.
FIRST_RUN_MARKER = ".a" + ARDOUR.removeprefix("ardour")
# Ardour 8 warns of a low limit on locked memory in a dialog that holds up the session, unless
# its "Do not show this window again" was ticked, which it keeps in instant.xml.
NO_MEMORY_WARNING = '<?xml version="1.0" encoding="UTF-8"?>\n<instant><no-memory-warning/></instant>\n'
ENGINE_STATE = (
    '<State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" '
    'sample-rate="44100" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" '
    'lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"><MIDIDevices/></State>')
SESSION_NAME = "scale"
SESSION_SCRIPT = """
local dir, name, pluginType = arg[1], arg[2], arg[3]
local backend = assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
backend:set_sample_rate (44100)
assert (AudioEngine:start (false) == 0, "the Dummy backend did not start")
assert (create_session (dir, name, 44100), "no session")
local track = Session:new_audio_track (2, 2, nil, 1, "Clip", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
local proc = ARDOUR.LuaAPI.new_plugin (Session, "KALVO", types[pluginType], "")
assert (not proc:isnil (), "KALVO was not found")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "KALVO was not inserted")
Session:save_state ("", false, false, false, false, false)
close_session ()
"""
# X gives each connection its own range of window ids: JUCE's window inside Ardour's is the
# one made through another connection than Ardour's.
X_CLIENT_MASK = 0x1FFFFF
PR_SET_PDEATHSIG = 1


def expected_size(scale):
    width, height = art_regions.EDITOR_SIZE
    return round(width * scale), round(height * scale)


def make_home(home, percent):
    """An Ardour user folder as a user leaves it after choosing the Dummy backend and the scale."""
    config = home / ".config" / ARDOUR
    config.mkdir(parents=True)
    (config / FIRST_RUN_MARKER).touch()
    (config / "instant.xml").write_text(NO_MEMORY_WARNING)
    (config / "config").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour><Config><Option name="hide-dummy-backend" value="0"/>'
        f'</Config><Extra><AudioMIDISetup><EngineStates>{ENGINE_STATE}</EngineStates></AudioMIDISetup></Extra>'
        '</Ardour>\n')
    (config / "ui_config").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour><UI>'
        f'<Option name="font-scale" value="{1024 * percent}"/></UI></Ardour>\n')


def plugin_environment(home, plugin_format, plugins):
    """The environment for Ardour with only this HOME and KALVO in this format to find."""
    env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
    env.update(HOME=str(home), LV2_PATH=f"{plugins}:/usr/lib/lv2")
    env.pop("GDK_SCALE", None)
    if plugin_format == "VST3":
        # Ardour finds VST3 plug-ins only through the scanner's cache, which names the bundle's path.
        (home / ".vst3").mkdir()
        (home / ".vst3" / VST3_BUNDLE.name).symlink_to(VST3_BUNDLE)
        subprocess.run([VST3_SCANNER, "-f", str(home / ".vst3" / VST3_BUNDLE.name)],
                       env=dict(env, LD_LIBRARY_PATH=ARDOUR_LIBS), check=True, capture_output=True, timeout=LUA_TIMEOUT)
    return env


def open_editor_with_session(session_file, plugin_format):
    """Marks KALVO's editor window open in the session, as Ardour saves it when it was left open."""
    tree = ElementTree.parse(session_file)
    root = tree.getroot()
    route = next(route for route in root.iter("Route") if route.get("name") == "Clip")
    processor = next(processor for processor in route.iter("Processor")
                     if processor.get("type") == plugin_format.lower())
    extra = root.find("Extra")
    if extra is None:
        extra = ElementTree.SubElement(root, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ElementTree.SubElement(extra, "UI")
    ElementTree.SubElement(ui, "Window", {
        "name": f"P-{route.get('id')}-{processor.get('id')}", "visible": "1", "custom-ui": "1",
        "x-off": "-1", "y-off": "-1", "x-size": "-1", "y-size": "-1"})
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def x_output(desktop, *command):
    return subprocess.run(command, env=desktop.env, capture_output=True, text=True).stdout


def plugin_window(desktop, plugin_format):
    """Ardour's window for KALVO, titled "track: KALVO (by maker) [format]", once shown."""
    title = rf"KALVO .*\[{plugin_format}\]$"
    found = x_output(desktop, "xdotool", "search", "--onlyvisible", "--name", title).split()
    return int(found[0]) if found else None


def editor_window(desktop, window):
    """The left, top, width and height in Ardour's plug-in window of the window that the plug-in
    made inside it, or None until there is exactly one."""
    tree = x_output(desktop, "xwininfo", "-id", str(window), "-tree")
    left, top = desktop.window_rectangle(window)[:2]
    found = []
    for line in tree.splitlines():
        match = re.match(r"\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$", line)
        if match and int(match.group(1), 16) & ~X_CLIENT_MASK != window & ~X_CLIENT_MASK:
            width, height, x, y = (int(v) for v in match.group(2, 3, 4, 5))
            found.append((x - left, y - top, width, height))
    return found[0] if len(found) == 1 else None


def die_with_parent():
    """Ardour, started in a process group of its own, goes with the test even when the test is killed."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def keep(picture, name):
    if CAPTURES:
        os.makedirs(CAPTURES, exist_ok=True)
        picture.save(os.path.join(CAPTURES, name))


class ArdourEditorScale(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="kalvo-ardour-scale-"))
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        # LV2 hosts read every bundle in a folder of LV2_PATH: this one holds KALVO's alone.
        cls.plugins = cls.work / "lv2"
        cls.plugins.mkdir()
        (cls.plugins / LV2_BUNDLE.name).symlink_to(LV2_BUNDLE)
        script = cls.work / "session.lua"
        script.write_text(SESSION_SCRIPT)
        cls.sessions = {}
        for plugin_format in ("LV2", "VST3"):
            home = cls.work / f"home-{plugin_format}"
            make_home(home, 100)
            env = plugin_environment(home, plugin_format, cls.plugins)
            session = cls.work / f"session-{plugin_format}"
            made = subprocess.run([ARDOUR_LUA, str(script), str(session), SESSION_NAME, plugin_format], env=env,
                                  capture_output=True, text=True, timeout=LUA_TIMEOUT)
            session_file = session / f"{SESSION_NAME}.ardour"
            assert session_file.exists(), \
                f"{ARDOUR_LUA} made no {plugin_format} session:\n" + made.stdout[-2000:] + made.stderr[-2000:]
            open_editor_with_session(session_file, plugin_format)
            cls.sessions[plugin_format] = session
        cls.art = {}
        # kalvo-snapshot draws through JUCE, which needs a display even to draw off screen.
        with Desktop() as desktop:
            for percent in sorted({percent for _, percent in CASES}):
                cls.art[percent] = art_regions.render_art(SNAPSHOT, percent / 100, desktop.env)

    def show_editor(self, plugin_format, percent):
        """Ardour's plug-in window as the screen shows it once the editor has settled, and where
        the editor's own window lies in it."""
        run = Path(tempfile.mkdtemp(prefix=f"{plugin_format}-{percent}-", dir=self.work))
        home = run / "home"
        make_home(home, percent)
        env = plugin_environment(home, plugin_format, self.plugins)
        session = run / "session"
        shutil.copytree(self.sessions[plugin_format], session, symlinks=True)
        log = run / "ardour.log"
        with Desktop() as desktop, open(log, "w") as log_file:
            # The pointer away from where Ardour puts the window, so that nothing is hovered.
            subprocess.run(["xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1)], env=desktop.env,
                           check=True)
            ardour = subprocess.Popen(
                [ARDOUR_GUI, "--no-splash", "--no-announcements", str(session / f"{SESSION_NAME}.ardour")],
                env=dict(env, DISPLAY=desktop.display), stdout=log_file, stderr=subprocess.STDOUT,
                start_new_session=True, preexec_fn=die_with_parent)
            try:
                return self.settled_editor(desktop, plugin_format, log)
            finally:
                # Ardour and whatever it started (the plug-in scanner) share its process group.
                os.killpg(ardour.pid, signal.SIGKILL)
                ardour.wait()

    def settled_editor(self, desktop, plugin_format, log):
        deadline = time.monotonic() + OPEN_TIMEOUT
        window = editor = None
        looks = []
        while time.monotonic() < deadline:
            window = window or plugin_window(desktop, plugin_format)
            editor = window and editor_window(desktop, window)
            if editor:
                left, top, width, height = desktop.window_rectangle(window)
                screen = ImageGrab.grab(xdisplay=desktop.display)
                picture = screen.crop((left, top, left + width, top + height)).convert("RGB")
                x, y, w, h = editor
                # Ardour maps its window before the plug-in has sized and painted its own
                # (seen 1x1 in Ardour's grey for over half a second).
                painted = w > 1 and h > 1 and picture.crop((x, y, x + w, y + h)).getcolors(maxcolors=1) is None
                look = (editor, picture.tobytes())
                looks = looks + [look] if painted and looks and looks[-1] == look else [look] if painted else []
                if len(looks) == SETTLED_LOOKS:
                    return picture, editor
            time.sleep(SETTLE_S)
        keep(ImageGrab.grab(xdisplay=desktop.display), f"{plugin_format}-timeout-screen.png")
        self.fail(f"Ardour showed no settled {plugin_format} editor in {OPEN_TIMEOUT} s "
                  f"(window {window}, editor {editor}):\n" + log.read_text()[-3000:])

    def test_editor_is_whole_pixels_at_the_scale_with_its_layers_in_place(self):
        for plugin_format, percent in CASES:
            with self.subTest(format=plugin_format, scale=f"{percent} %"):
                scale = percent / 100
                picture, (x, y, width, height) = self.show_editor(plugin_format, percent)
                keep(picture, f"{plugin_format}-{percent}.png")
                print(f"{plugin_format} at {percent} %: Ardour's window {picture.size[0]}x{picture.size[1]}, "
                      f"the editor's {width}x{height} at {x},{y}", flush=True)
                editor_width, editor_height = expected_size(scale)
                self.assertEqual(height, editor_height)
                self.assertGreaterEqual(width, editor_width)
                art = self.art[percent]
                self.assertEqual(art_regions.misplaced(picture, art, (x, y), scale), [])
                difference = art_regions.difference(picture.crop((x, y, x + editor_width, y + editor_height)), art)
                self.assertLessEqual(difference.mean(), art_regions.MEAN_TOLERANCE,
                                     f"the editor differs from the art by {difference.mean():.2f} on average, "
                                     f"{difference.max()} at most")


def interrupted(*_):
    # unittest records other exceptions and goes on with the next case; an interruption ends the
    # run, through the cleanups that stop Ardour and the display.
    raise KeyboardInterrupt


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, interrupted)
    unittest.main()
