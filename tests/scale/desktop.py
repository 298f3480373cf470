# SPDX-License-Identifier: AGPL-3.0-or-later
"""A private X display that gives programs its scale as desktops do: a window manager's work
area on the root window, XSettings served by xsettingsd, X resources as xrdb loads them; and,
where asked, a real window manager, ready or still starting."""

import os
import signal
import subprocess
import tempfile
import threading
import time

from PIL import ImageGrab

SCREEN = (1920, 1440)
# How long a window may take to appear and settle; each step polls again.
PATIENCE_S = 30
STEP_S = 0.2
OPENBOX_CONFIGURATION = "/etc/xdg/openbox/rc.xml"


class Desktop:
    """Starts Xvfb on a free display number; `xsettings` are xsettingsd lines, `resources` the
    X resource text. Used as a context manager; `env` is the environment for its programs."""

    def __init__(self, xsettings=(), resources="", window_manager=False):
        self.processes = []
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as display_number:
            self.display = ":" + display_number.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("GDK_SCALE", None)
        width, height = SCREEN
        self.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", f"0, 0, {width}, {height}"])
        if resources:
            self.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", resources])
        self.xsettings_server = None
        if xsettings:
            self.serve_xsettings(xsettings)
        self.window_manager_home = None
        if window_manager:
            self.start_window_manager()
            self.wait_for(self.window_manager_ready)

    def start_window_manager(self, held=False):
        """Starts Openbox, which, as a desktop's window manager would, holds the app's window to
        its size hints; its start-up command says when it is ready. `held` stops it while it
        starts, once it has taken over the screen's windows, until `release_window_manager`."""
        self.window_manager_home = tempfile.TemporaryDirectory()
        command = ["openbox", "--startup", f"touch {self.window_manager_home.name}/ready"]
        if held:
            # Openbox reads its configuration after it has taken over: from a pipe, it waits there.
            held_configuration = os.path.join(self.window_manager_home.name, "rc.xml")
            os.mkfifo(held_configuration)
            command += ["--config-file", held_configuration]
        self.start(command, env=dict(self.env, HOME=self.window_manager_home.name))
        if held:
            def opened_by_openbox():
                try:
                    return os.open(held_configuration, os.O_WRONLY | os.O_NONBLOCK)
                except OSError:
                    return None
            self.held_configuration = self.wait_for(opened_by_openbox)
            assert self.held_configuration is not None, "Openbox never read its configuration"

    def release_window_manager(self):
        """Hands the held window manager the configuration it would otherwise read."""
        with open(OPENBOX_CONFIGURATION, "rb") as configuration, open(self.held_configuration, "wb") as pipe:
            os.set_blocking(self.held_configuration, True)
            pipe.write(configuration.read())

    def window_manager_ready(self):
        return os.path.exists(os.path.join(self.window_manager_home.name, "ready"))

    def watch_activation_requests(self):
        """An event set once a program asks, through the root window, for its window to be
        brought to the front, as an app does once it has asked for that window to be shown.
        Started before the window manager, which would also see the watcher's first events."""
        read_end, write_end = os.pipe()
        self.start(["xev", "-root", "-event", "substructure", "-event", "property"], env=self.env, stdout=write_end)
        os.close(write_end)
        listening, requested = threading.Event(), threading.Event()

        def watch():
            with os.fdopen(read_end) as events:
                for line in events:
                    if line.startswith("PropertyNotify"):
                        listening.set()
                    if "_NET_ACTIVE_WINDOW" in line:
                        requested.set()
        threading.Thread(target=watch, daemon=True).start()

        # It reports from the moment it has selected the root window's events.
        def heard():
            self.run(["xprop", "-root", "-f", "KALVO_WATCHED", "8s", "-set", "KALVO_WATCHED", "1"])
            return listening.wait(STEP_S)
        assert self.wait_for(heard), "xev never listened"
        return requested

    def serve_xsettings(self, xsettings):
        """Serves the settings, as a desktop does when the user changes them: xsettingsd is
        started, or told to read its changed configuration."""
        if self.xsettings_server is None:
            self.settings_file = tempfile.NamedTemporaryFile("w", suffix=".conf")
        self.settings_file.seek(0)
        self.settings_file.truncate()
        self.settings_file.write("\n".join(xsettings) + "\n")
        self.settings_file.flush()
        if self.xsettings_server is not None:
            self.xsettings_server.send_signal(signal.SIGHUP)
            return
        self.xsettings_server = subprocess.Popen(["xsettingsd", "-c", self.settings_file.name], env=self.env,
                                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.processes.append(self.xsettings_server)
        # Programs started before it holds the settings selection would see no settings.
        for line in self.xsettings_server.stderr:
            if "Took ownership" in line:
                break

    def start(self, command, stdout=subprocess.DEVNULL, **options):
        self.processes.append(subprocess.Popen(command, stdout=stdout, stderr=subprocess.DEVNULL, **options))

    def run(self, command):
        return subprocess.run(command, env=self.env, check=True, capture_output=True, text=True).stdout

    @staticmethod
    def wait_for(condition):
        deadline = time.monotonic() + PATIENCE_S
        while time.monotonic() < deadline:
            found = condition()
            if found:
                return found
            time.sleep(STEP_S)
        return None

    def window_rectangle(self, window):
        """The window's left, top, width and height on the screen."""
        info = self.run(["xwininfo", "-id", str(window)])
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        return tuple(int(fields[name]) for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def capture(self, window):
        """The window as the screen shows it, once drawn and two looks in a row agree."""
        def settled():
            left, top, width, height = self.window_rectangle(window)
            first = ImageGrab.grab(xdisplay=self.display).crop((left, top, left + width, top + height)).convert("RGB")
            time.sleep(STEP_S)
            second = ImageGrab.grab(xdisplay=self.display).crop((left, top, left + width, top + height)).convert("RGB")
            # One colour all over (black, or white under a window manager) is a window not yet drawn.
            return first if first.tobytes() == second.tobytes() and first.getcolors(1) is None else None
        return self.wait_for(settled)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.kill()
            process.communicate()
        if self.window_manager_home is not None:
            self.window_manager_home.cleanup()
