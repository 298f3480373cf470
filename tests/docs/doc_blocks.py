# SPDX-License-Identifier: AGPL-3.0-or-later
"""Shared by the documentation's tests: the README's and docs/' pages read as Markdown (their
fenced blocks with the marker before each, their headings' anchors and their links), and
the sound files the examples name."""
import re
from pathlib import Path

import numpy as np
import soundfile

ROOT = Path(__file__).resolve().parents[2]
README = ROOT / "README.md"
DOCS = ROOT / "docs"
MARKER = re.compile(r"^<!-- (tested: [\w-]+|not run: [\w-]+) -->$")
FENCE = re.compile(r"^(```+|~~~+)(.*)$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")

# The files the examples read, each half a second of stereo sound at RATE.
RATE = 44100
FRAMES = RATE // 2
INPUTS = ("vocal.wav", "mix.wav", "stems/bass.wav", "stems/keys.wav", "stems/drums.flac",
          "kits/A/kick.flac", "kits/B/kick.flac", "kits/B/snare.flac")
AUDIO_SUFFIXES = {".wav", ".flac", ".aiff", ".aif"}


def pages():
    """The README and every page under docs/."""
    return [README, *sorted(DOCS.rglob("*.md"))]


def blocks(page):
    """Every fenced block of a page as (marker or None, language, text, line number)."""
    found = []
    lines = Path(page).read_text().splitlines()
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        fence, language = opening.group(1), opening.group(2).strip()
        end = next((j for j in range(i + 1, len(lines)) if lines[j].startswith(fence)), len(lines))
        previous = lines[i - 1] if i > 0 else ""
        marker = MARKER.match(previous)
        found.append((marker.group(1) if marker else None, language, "\n".join(lines[i + 1:end]) + "\n", i + 1))
        i = end + 1
    return found


def marked(kind, documents=None):
    """(page, line, text) of each block marked "tested: KIND"."""
    return [(page, line, text) for page in (documents or pages()) for marker, _, text, line in blocks(page)
            if marker == f"tested: {kind}"]


def marked_list(page, kind):
    """The lines of the list that follows a "tested: KIND" marker outside a fence."""
    lines = Path(page).read_text().splitlines()
    start = lines.index(f"<!-- tested: {kind} -->") + 1
    items = []
    for line in lines[start:]:
        if not line.strip():
            break
        items.append(line)
    return items


def commands(text):
    """A shell block's commands: comments dropped, continued lines joined."""
    joined = re.sub(r"\\\n\s*", " ", text)
    return [line.strip() for line in joined.splitlines() if line.strip() and not line.lstrip().startswith("#")]


def without_fences(page):
    return re.sub(r"^(```+|~~~+).*?^\1\s*$", "", Path(page).read_text(), flags=re.MULTILINE | re.DOTALL)


def prose(page):
    """A page without its fenced blocks and inline code, for reading its links."""
    return re.sub(r"`[^`\n]*`", "", without_fences(page))


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(page):
    seen = {}
    result = set()
    for line in without_fences(page).splitlines():
        heading = re.match(r"^#{1,6}\s+(.*)$", line)
        if heading:
            base = slug(heading.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            result.add(base if count == 0 else f"{base}-{count}")
    return result


def links(page):
    """The relative links of a page (web addresses left out) as (target path or None, anchor)."""
    found = []
    for target in LINK.findall(prose(page)):
        if re.match(r"^[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        found.append((path or None, anchor or None))
    return found


def broken_links(documents):
    """Each link among these pages that leads nowhere, as 'page: target'."""
    broken = []
    for page in documents:
        for path, anchor in links(page):
            target = (page.parent / path).resolve() if path else page
            if not target.exists():
                broken.append(f"{page.name}: {path} is missing")
            elif anchor and (target.suffix != ".md" or anchor not in anchors(target)):
                broken.append(f"{page.name}: {path or ''}#{anchor} names no heading")
    return broken


def make_inputs(folder):
    """The sound files the examples read: gated tones over noise, a different one each,
    quiet enough that no mode clips them."""
    for index, name in enumerate(INPUTS):
        rng = np.random.default_rng(index)
        t = np.arange(FRAMES) / RATE
        gate = (np.sin(2 * np.pi * 4 * t) > 0).astype(np.float64)
        tone = gate * (0.2 * np.sin(2 * np.pi * (80 + 40 * index) * t) + 0.05 * np.sin(2 * np.pi * 3000 * t))
        audio = np.stack([tone + 0.02 * rng.standard_normal(FRAMES), 0.8 * tone + 0.02 * rng.standard_normal(FRAMES)])
        path = Path(folder) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        soundfile.write(path, audio.T.astype(np.float32), RATE, subtype="PCM_24")


def audio_files(folder):
    """Every sound file under a folder but in hidden folders, with its size and time."""
    folder = Path(folder)
    return {p.relative_to(folder): (p.stat().st_size, p.stat().st_mtime_ns) for p in folder.rglob("*")
            if p.is_file() and p.suffix in AUDIO_SUFFIXES
            and not any(part.startswith(".") for part in p.relative_to(folder).parts)}


def written_since(folder, before):
    """The sound files made or changed since `before` was taken."""
    return sorted(path for path, stamp in audio_files(folder).items() if before.get(path) != stamp)


def assert_rendered(path):
    """A render of one of the inputs: as long as they are, finite and not silent."""
    audio, rate = soundfile.read(path, dtype="float32", always_2d=True)
    assert rate == RATE, path
    assert audio.shape == (FRAMES, 2), (path, audio.shape)
    assert np.isfinite(audio).all(), path
    assert np.abs(audio).max() > 1e-3, path
