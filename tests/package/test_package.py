#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Takes the packages scripts/package.sh made from the build folder BUILD (into PACKAGES, with
what it printed in PACKAGES.log), unpacks the Debian packages kalvo and python3-kalvo into a scratch root and uses what they installed: lv2ls finds the plug-in, its
kalvo-render renders, and the host tests load both bundles from there. Also checks what
makes it a proper package: everything the install rules install ships, its name and version
are the project's, lintian finds no error and no unhardened binary, the copyright file
carries the licences, and the desktop files validate."""

import os
import platform
import re
import subprocess
import sys
import tarfile
import tempfile
import unittest
from pathlib import Path

import numpy as np
import soundfile

PACKAGES, BUILD, HOST_TESTS = (Path(a) for a in sys.argv[1:4])
VERSION = sys.argv[4]
del sys.argv[1:5]
URI = "urn:kalvo-audio:kalvo"
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True, check=True).stdout.strip()
# The VST3 bundle's folder for this processor, as JUCE names it: x86_64-linux, aarch64-linux.
VST3_BINARY = f"lib/vst3/KALVO.vst3/Contents/{platform.machine()}-linux/KALVO.so"
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def elf_files(root):
    return [p for p in sorted(root.rglob("*")) if p.is_file() and not p.is_symlink() and p.read_bytes()[:4] == b"\x7fELF"]


def package_names(depends):
    return {re.split(r"[ (]", d.strip())[0] for d in depends.split(",")}


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp())
        cls.lintian = PACKAGES.with_name(PACKAGES.name + ".log").read_text()
        cls.debs = {name: PACKAGES / f"{name}_{VERSION}_{ARCH}.deb" for name in ("kalvo", "python3-kalvo")}
        cls.deb = cls.debs["kalvo"]
        cls.tarball = PACKAGES / f"kalvo-{VERSION}-linux-{ARCH}.tar.gz"
        cls.root = cls.dir / "root"
        for deb in cls.debs.values():
            subprocess.run(["dpkg-deb", "-x", str(deb), str(cls.root)], check=True)

    def field(self, name, package="kalvo"):
        return subprocess.run(["dpkg-deb", "-f", str(self.debs[package]), name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def contents(self, package):
        listing = subprocess.run(["dpkg-deb", "-c", str(self.debs[package])], capture_output=True, text=True, check=True)
        return [line.split()[-1].removeprefix("./") for line in listing.stdout.splitlines() if not line.startswith("d")]

    def test_installs_everything_where_hosts_and_desktops_look(self):
        for path in ("usr/" + VST3_BINARY, "usr/lib/lv2/KALVO.lv2/manifest.ttl", "usr/lib/clap/KALVO.clap",
                     "usr/bin/kalvo", "usr/bin/kalvo-render",
                     "usr/share/applications/kalvo.desktop", "usr/share/metainfo/audio.kalvo.kalvo.metainfo.xml",
                     "usr/share/man/man1/kalvo.1.gz", "usr/share/man/man1/kalvo-render.1.gz",
                     "usr/share/doc/kalvo/BlackOpsOne-OFL.txt", "usr/share/doc/kalvo/copyright",
                     "usr/share/doc/kalvo/changelog.gz",
                     *(f"usr/share/icons/hicolor/{n}x{n}/apps/kalvo.png" for n in ICON_SIZES)):
            with self.subTest(path):
                self.assertTrue((self.root / path).is_file())
        for program in ("kalvo", "kalvo-render"):
            self.assertTrue(os.access(self.root / "usr/bin" / program, os.X_OK))
        desktop = (self.root / "usr/share/applications/kalvo.desktop").read_text()
        self.assertIn("Exec=kalvo\n", desktop)
        self.assertIn("Icon=kalvo\n", desktop)

    def test_ships_whatever_the_install_rules_install(self):
        staged = self.dir / "staged"
        subprocess.run(["cmake", "--install", str(BUILD), "--prefix", "/usr"], env=dict(os.environ, DESTDIR=str(staged)),
                       capture_output=True, check=True)
        installed = {p.relative_to(staged) for p in staged.rglob("*") if p.is_file()}
        shipped = {p.relative_to(self.root) for p in self.root.rglob("*") if p.is_file()}
        self.assertTrue(installed)
        self.assertEqual(installed, shipped)

    def test_lintian_finds_no_error_and_no_unhardened_binary(self):
        self.assertNotIn("E:", self.lintian)
        self.assertNotIn("hardening", self.lintian)
        for elf in elf_files(self.root):
            with self.subTest(elf.name):
                dynamic = subprocess.run(["readelf", "--dynamic", "--program-headers", "--wide", str(elf)],
                                         capture_output=True, text=True, check=True).stdout
                self.assertIn("GNU_RELRO", dynamic)
                self.assertRegex(dynamic, r"\(FLAGS\).*\bBIND_NOW\b")

    def test_name_and_version_are_the_projects(self):
        for package in self.debs:
            with self.subTest(package):
                self.assertEqual(self.field("Package", package), package)
                self.assertEqual(self.field("Version", package), VERSION)
        self.assertTrue(self.tarball.is_file())
        with tarfile.open(self.tarball) as tar:
            self.assertEqual({Path(n).parts[0] for n in tar.getnames()}, {f"kalvo-{VERSION}-linux-{ARCH}"})

    def test_copyright_carries_the_licences_of_everything_shipped(self):
        copyright = (self.root / "usr/share/doc/kalvo/copyright").read_text()
        self.assertIn("License: AGPL-3+", copyright)
        # The full text, taken from JUCE's Debian copyright file at packaging time.
        self.assertIn("GNU AFFERO GENERAL PUBLIC LICENSE", copyright)
        self.assertIn("15. Disclaimer of Warranty.", copyright)
        for component in ("juce_audio_processors/format_types/VST3_SDK/", "format_types/LV2_SDK/", "/usr/include/hwy/",
                          "libsndfile", "BlackOpsOne-Regular.ttf", "fonts/harfbuzz/"):
            with self.subTest(component):
                self.assertIn(component, copyright)
        named = set(re.findall(r"^License: (\S+)", copyright, re.MULTILINE))
        texts = set(re.findall(r"^License: (\S+)\n ", copyright, re.MULTILINE))
        self.assertEqual(named, texts)

    def test_desktop_files_validate(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic",
                                 str(self.root / "usr/share/metainfo/audio.kalvo.kalvo.metainfo.xml")],
                                capture_output=True, text=True)
        # KALVO has no homepage yet: Debian 13's AppStream warns of that, Debian 12's does not.
        problems = [line for line in result.stdout.splitlines()
                    if re.match(r"[EW]: ", line) and "url-homepage-missing" not in line]
        self.assertEqual(problems, [], result.stdout + result.stderr)
        self.assertTrue(result.returncode == 0 or "url-homepage-missing" in result.stdout, result.stdout + result.stderr)
        self.assertIn(f'<release version="{VERSION}"',
                      (self.root / "usr/share/metainfo/audio.kalvo.kalvo.metainfo.xml").read_text())

    def test_plugins_and_python_module_are_packaged_apart(self):
        python_files = [f for f in self.contents("kalvo") if "python" in f]
        self.assertEqual(python_files, [])
        for path in self.contents("python3-kalvo"):
            with self.subTest(path):
                self.assertRegex(path, r"^usr/(lib/python3/dist-packages/kalvo|share/doc/python3-kalvo)/")
        self.assertIn("usr/share/doc/python3-kalvo/copyright", self.contents("python3-kalvo"))

    def test_python_module_depends_on_the_python_it_was_built_for(self):
        module = next((self.root / "usr/lib/python3/dist-packages/kalvo").glob("_kalvo.cpython-*.so")).name
        major, minor = (int(n) for n in re.match(r"_kalvo\.cpython-(\d)(\d+)-", module).groups())
        depends = self.field("Depends", "python3-kalvo")
        for package in (f"python3 (>= {major}.{minor})", f"python3 (<< {major}.{minor + 1})", "python3-numpy", "libc6 ("):
            with self.subTest(package):
                self.assertIn(package, depends)
        self.assertEqual(self.field("Suggests", "python3-kalvo"), "python3-distributed")
        self.assertEqual(self.field("Section", "python3-kalvo"), "python")

    def test_depends_on_the_libraries_it_links_and_opens(self):
        depends = self.field("Depends")
        # Debian 13 renamed some libraries' packages for 64-bit time (libasound2t64).
        for package in (r"libc6 \(", r"libstdc\+\+6 \(", r"libsndfile1 \(", r"libfreetype6 \(", r"libasound2(t64)? \(",
                        "libx11-6"):
            with self.subTest(package):
                self.assertRegex(depends, package)
        # The plug-ins and the renderer need no Python, so a newer Python does not keep them out.
        self.assertNotIn("python", depends)
        # The libraries the programs open at run time are named in them but not linked.
        elves = [str(p) for p in elf_files(self.root)]
        needed = set(re.findall(r"NEEDED\s+(\S+)", subprocess.run(["objdump", "-p", *elves], capture_output=True, text=True,
                                                                  check=True).stdout))
        strings = subprocess.run(["strings", *elves], capture_output=True, text=True, check=True).stdout.split("\n")
        opened = {s for s in strings if re.fullmatch(r"lib[A-Za-z0-9_+-]+\.so\.[0-9]+", s)} - needed
        self.assertIn("libX11.so.6", opened)
        # JACK is opened only when the user picks it in the Standalone, so it is suggested.
        declared = package_names(depends) | package_names(self.field("Suggests"))
        for soname in sorted(opened):
            with self.subTest(soname):
                owner = subprocess.run(["dpkg", "-S", f"/usr/lib/{MULTIARCH}/{soname}"], capture_output=True, text=True)
                self.assertEqual(owner.returncode, 0, owner.stderr)
                self.assertIn(owner.stdout.split(":")[0], declared)

    def test_lv2ls_finds_the_installed_plugin(self):
        env = dict(os.environ, LV2_PATH=str(self.root / "usr/lib/lv2"))
        listed = subprocess.run(["lv2ls"], env=env, capture_output=True, text=True, check=True).stdout.split()
        self.assertIn(URI, listed)

    def test_installed_renderer_renders_as_the_built_one(self):
        source = self.dir / "in.wav"
        ramps = np.array([0.3 * ((i * 37) % 101 - 50) / 50 for i in range(2 * 20000)], dtype=np.float32).reshape(-1, 2)
        soundfile.write(source, ramps, 44100, "PCM_16", format="WAV")
        outputs = []
        for renderer in (self.root / "usr/bin/kalvo-render", BUILD / "kalvo-render"):
            out = self.dir / f"out-{len(outputs)}.flac"
            subprocess.run([str(renderer), str(source), str(out), "--mode", "bass", "--amount", "0.8"], check=True)
            outputs.append(out.read_bytes())
        self.assertEqual(outputs[0], outputs[1])

    def test_installed_python_package_renders_for_debians_python(self):
        site = self.root / "usr/lib/python3/dist-packages"
        self.assertTrue(next((site / "kalvo").glob("_kalvo.cpython-*.so")).is_file())
        script = "import kalvo, kalvo.distributed, numpy; print(kalvo.__file__, kalvo.process(numpy.ones((2, 64), numpy.float32), 48000).shape)"
        # -B: no byte code written into the unpacked package.
        result = subprocess.run(["/usr/bin/python3", "-B", "-c", script], env=dict(os.environ, PYTHONPATH=str(site)),
                                capture_output=True, text=True, check=True)
        self.assertEqual(result.stdout.split(), [str(site / "kalvo/__init__.py"), "(2,", "64)"])

    def test_host_tests_load_every_installed_plugin(self):
        home = self.dir / "home"
        home.mkdir(exist_ok=True)
        env = dict(os.environ, HOME=str(home),
                   KALVO_VST3_BINARY=str(self.root / "usr" / VST3_BINARY),
                   KALVO_LV2_BINARY=str(next((self.root / "usr/lib/lv2/KALVO.lv2").glob("*.so"))),
                   KALVO_CLAP_BINARY=str(self.root / "usr/lib/clap/KALVO.clap"))
        result = subprocess.run([str(HOST_TESTS), "--gtest_filter=*PluginHostTest*:ClapPluginTest.*-*Editor*"], env=env,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-2000:])
        self.assertIn("VST3", result.stdout)
        self.assertIn("LV2", result.stdout)
        self.assertIn("[  PASSED  ]", result.stdout)

    def test_tarball_holds_what_the_debian_package_does_with_instructions_and_licences(self):
        with tarfile.open(self.tarball) as tar:
            top = f"kalvo-{VERSION}-linux-{ARCH}"
            names = {Path(n).relative_to(top).as_posix() for n in tar.getnames() if n != top}
            files = {Path(m.name).relative_to(top).as_posix() for m in tar.getmembers() if m.isfile()}
            install = tar.extractfile(f"{top}/INSTALL").read().decode()
            copyright = tar.extractfile(f"{top}/copyright").read().decode()
        shipped = {p.relative_to(self.root / "usr").as_posix() for p in self.root.rglob("*") if p.is_file()}
        self.assertEqual(files - {"INSTALL", "copyright"}, shipped)
        for name in (VST3_BINARY, "lib/lv2/KALVO.lv2/manifest.ttl", "lib/clap/KALVO.clap", "bin/kalvo",
                     "bin/kalvo-render", "share/doc/kalvo/BlackOpsOne-OFL.txt",
                     "lib/python3/dist-packages/kalvo/__init__.py", "lib/python3/dist-packages/kalvo/distributed.py"):
            with self.subTest(name):
                self.assertIn(name, names)
        for folder in ("~/.vst3", "~/.lv2", "~/.clap", "~/.local/bin"):
            self.assertIn(folder, install)
        for package in package_names(self.field("Depends")):
            with self.subTest(package):
                self.assertIn(package, install)
        self.assertIn("GNU AFFERO GENERAL PUBLIC LICENSE", copyright)


if __name__ == "__main__":
    unittest.main(verbosity=2)
