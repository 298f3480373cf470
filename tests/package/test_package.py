#!/usr/bin/env python3
"""Builds the packages from a build folder with scripts/package.sh, unpacks the Debian
package into a scratch root and uses what it installed: lv2ls finds the plug-in, its
kalvo-render renders, and the host tests load both bundles from there."""

import os
import subprocess
import sys
import tarfile
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import sndfile  # noqa: E402

PACKAGE_SCRIPT, BUILD, HOST_TESTS = (Path(a) for a in sys.argv[1:4])
del sys.argv[1:4]
URI = "urn:kalvo-audio:kalvo"


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = Path(tempfile.mkdtemp())
        result = subprocess.run([str(PACKAGE_SCRIPT), str(BUILD), str(cls.dir)], capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr
        cls.lintian = result.stdout
        cls.deb = next(cls.dir.glob("kalvo_*.deb"))
        cls.tarball = next(cls.dir.glob("kalvo-*.tar.gz"))
        cls.root = cls.dir / "root"
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.root)], check=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], capture_output=True, text=True, check=True).stdout.strip()

    def test_installs_everything_where_hosts_and_desktops_look(self):
        for path in ("usr/lib/vst3/KALVO.vst3/Contents/x86_64-linux/KALVO.so", "usr/lib/lv2/KALVO.lv2/manifest.ttl",
                     "usr/bin/kalvo", "usr/bin/kalvo-render",
                     "usr/share/applications/kalvo.desktop", "usr/share/doc/kalvo/BlackOpsOne-OFL.txt",
                     "usr/share/doc/kalvo/copyright"):
            with self.subTest(path):
                self.assertTrue((self.root / path).is_file())
        for program in ("kalvo", "kalvo-render"):
            self.assertTrue(os.access(self.root / "usr/bin" / program, os.X_OK))
        self.assertIn("Exec=kalvo\n", (self.root / "usr/share/applications/kalvo.desktop").read_text())
        self.assertNotIn("E:", self.lintian)

    def test_depends_on_the_libraries_it_links_and_opens(self):
        depends = self.field("Depends")
        for package in ("libc6 (", "libstdc++6 (", "libsndfile1 (", "libfreetype6 (", "libasound2 (", "libx11-6"):
            with self.subTest(package):
                self.assertIn(package, depends)

    def test_lv2ls_finds_the_installed_plugin(self):
        env = dict(os.environ, LV2_PATH=str(self.root / "usr/lib/lv2"))
        listed = subprocess.run(["lv2ls"], env=env, capture_output=True, text=True, check=True).stdout.split()
        self.assertIn(URI, listed)

    def test_installed_renderer_renders_as_the_built_one(self):
        source = self.dir / "in.wav"
        sndfile.write(source, sndfile.WAV | sndfile.PCM_16, 2, 44100, [0.3 * ((i * 37) % 101 - 50) / 50 for i in range(2 * 20000)])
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
        result = subprocess.run(["/usr/bin/python3", "-c", script], env=dict(os.environ, PYTHONPATH=str(site)),
                                capture_output=True, text=True, check=True)
        self.assertEqual(result.stdout.split(), [str(site / "kalvo/__init__.py"), "(2,", "64)"])

    def test_host_tests_load_both_installed_bundles(self):
        home = self.dir / "home"
        home.mkdir(exist_ok=True)
        env = dict(os.environ, HOME=str(home),
                   KALVO_VST3_BINARY=str(self.root / "usr/lib/vst3/KALVO.vst3/Contents/x86_64-linux/KALVO.so"),
                   KALVO_LV2_BINARY=str(next((self.root / "usr/lib/lv2/KALVO.lv2").glob("*.so"))))
        result = subprocess.run([str(HOST_TESTS), "--gtest_filter=*PluginHostTest*"], env=env, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-2000:])
        self.assertIn("VST3", result.stdout)
        self.assertIn("LV2", result.stdout)
        self.assertIn("[  PASSED  ]", result.stdout)

    def test_tarball_holds_the_bundles_programs_licence_and_instructions(self):
        with tarfile.open(self.tarball) as tar:
            names = {Path(n).relative_to(Path(n).parts[0]).as_posix() for n in tar.getnames() if len(Path(n).parts) > 1}
            top = tar.getnames()[0].split("/")[0]
            install = tar.extractfile(f"{top}/INSTALL").read().decode()
        for name in ("KALVO.vst3/Contents/x86_64-linux/KALVO.so", "KALVO.lv2/manifest.ttl", "kalvo", "kalvo-render",
                     "python/kalvo/__init__.py", "python/kalvo/distributed.py", "BlackOpsOne-OFL.txt", "INSTALL"):
            with self.subTest(name):
                self.assertIn(name, names)
        for folder in ("~/.vst3", "~/.lv2", "~/.local/bin"):
            self.assertIn(folder, install)
        self.assertIn(self.field("Depends").split(",")[0], install)


if __name__ == "__main__":
    unittest.main(verbosity=2)
