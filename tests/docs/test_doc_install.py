# SPDX-License-Identifier: AGPL-3.0-or-later
"""The README's way from nothing to KALVO: the packages made with scripts/package.sh (from
this build folder instead of a fresh Release build), the Debian package placed as apt
places it (unpacked into a scratch root), the paths the README names found there, the
tarball copied into a scratch home as the README says, and the installed kalvo-render run
on the README's first render example."""
import os
import re
import shlex
import shutil
import subprocess
import tarfile
from pathlib import Path

import pytest

from doc_blocks import README, ROOT, assert_rendered, audio_files, commands, make_inputs, marked, marked_list, written_since

BUILD = Path(os.environ["KALVO_BUILD"])
PACKAGES = Path(os.environ["KALVO_PACKAGES"])
VERSION = os.environ["KALVO_VERSION"]
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
# The README names amd64's files; on another machine the same names carry its architecture.
PACKAGE_FILE = re.compile(r"(?:python3-)?kalvo(?:_[\d.]+_|-[\d.]+-linux-)amd64(?:\.deb|\.tar\.gz)")


def native(text):
    return text.replace("amd64", ARCH)


def only_block(kind):
    (found,) = [text for page, _, text in marked(kind, [README])]
    return found


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The README's install block run line by line: the packages made, the named ones
    installed into a scratch root, and the commands after it run from there."""
    folder = tmp_path_factory.mktemp("install")
    root = folder / "root"
    env = dict(os.environ, PATH=f"{root / 'usr/bin'}{os.pathsep}{os.environ['PATH']}",
               PYTHONPATH=str(root / "usr/lib/python3/dist-packages"), PYTHONDONTWRITEBYTECODE="1")
    printed = []
    # The block, then the install lines the README's text gives (python3-kalvo's).
    inline = re.findall(r"`(sudo apt install [^`]+)`", README.read_text())
    assert inline
    for command in commands(only_block("install-deb")) + inline:
        words = shlex.split(command)
        if words == ["scripts/package.sh"]:
            # The packages the build's test run made once with it, for every test that takes them.
            shutil.copytree(PACKAGES, folder / "out/packages")
        elif words[:3] == ["sudo", "apt", "install"]:
            for package in words[3:]:
                deb = folder / native(package)
                assert deb.is_file(), f"{package} is not among {sorted(p.name for p in deb.parent.iterdir())}"
                subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        else:
            result = subprocess.run(["bash", "-c", command], cwd=folder, env=env, capture_output=True, text=True)
            assert result.returncode == 0, f"{command}\n{result.stderr}"
            printed.append(result.stdout)
    return folder, root, env, "".join(printed)


def test_the_installed_renderer_says_its_version(installed):
    *_, printed = installed
    assert VERSION in printed.split()


def test_every_package_file_the_readme_names_is_made(installed):
    folder = installed[0]
    named = set(PACKAGE_FILE.findall(README.read_text()))
    assert {"kalvo_" + VERSION + "_amd64.deb", f"kalvo-{VERSION}-linux-amd64.tar.gz"} <= named
    made = {p.name for p in (folder / "out/packages").iterdir()}
    assert {native(name) for name in named} - made == set()


def test_installed_paths_are_where_the_readme_says(installed):
    _, root, _, _ = installed
    paths = [p for line in marked_list(README, "installed-paths") for p in re.findall(r"`(/[^`]+)`", line)]
    assert len(paths) >= 4
    for path in paths:
        assert (root / path.lstrip("/")).exists(), path


def test_the_installed_renderer_renders_the_first_example(installed, tmp_path):
    _, _, env, _ = installed
    make_inputs(tmp_path)
    command = commands(marked("render", [README])[0][2])[0]
    before = audio_files(tmp_path)
    result = subprocess.run(["bash", "-c", command], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    written = written_since(tmp_path, before)
    assert written
    for path in written:
        assert_rendered(tmp_path / path)


def test_the_tarball_installs_into_a_home_as_the_readme_says(installed):
    folder = installed[0]
    home = folder / "home"
    home.mkdir()
    block = native(only_block("install-tarball"))
    env = dict(os.environ, HOME=str(home))
    result = subprocess.run(["bash", "-euc", block], cwd=folder, env=env, capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert (home / ".vst3/KALVO.vst3").is_dir()
    assert (home / ".lv2/KALVO.lv2/manifest.ttl").is_file()
    assert (home / ".local/share/applications/kalvo.desktop").is_file()
    version = subprocess.run([str(home / ".local/bin/kalvo-render"), "--version"], capture_output=True, text=True,
                             check=True).stdout
    assert VERSION in version.split()
    # The README's copying lines are the tarball's own INSTALL text's.
    tarball = next((folder / "out/packages").glob(f"kalvo-{VERSION}-linux-{ARCH}.tar.gz"))
    with tarfile.open(tarball) as tar:
        install = tar.extractfile(f"kalvo-{VERSION}-linux-{ARCH}/INSTALL").read().decode()
    steps = [step.strip() for command in commands(block) for step in command.split("&&")]
    for step in steps:
        if not step.startswith(("tar ", "cd ")):
            assert step in install, step


def test_the_installed_module_runs_the_python_example(installed, tmp_path):
    _, _, env, _ = installed
    make_inputs(tmp_path)
    before = audio_files(tmp_path)
    result = subprocess.run(["/usr/bin/python3", "-c", marked("python", [README])[0][2]], cwd=tmp_path, env=env,
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    written = written_since(tmp_path, before)
    assert written
    for path in written:
        assert_rendered(tmp_path / path)
