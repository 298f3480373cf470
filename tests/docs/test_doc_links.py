# SPDX-License-Identifier: AGPL-3.0-or-later
"""The README and docs/ as a reader follows them: every relative link and #anchor leads to a
page and a heading that exist, every page of docs/ can be reached from the README, and no
page names what is true of one build only (a commit, a package's digest)."""
import re
import shutil

import pytest

from doc_blocks import DOCS, README, ROOT, anchors, broken_links, links, pages

# A commit's or a digest's hexadecimal, whole or cut short: seven or more hex digits with
# both a digit and a letter among them.
HEX_NAME = re.compile(r"(?<![\w/.-])(?=[0-9a-f]*[0-9])(?=[0-9a-f]*[a-f])[0-9a-f]{7,64}(?![\w/-])")


def reachable_from(start):
    seen, queue = set(), [start.resolve()]
    while queue:
        page = queue.pop()
        if page in seen or page.suffix != ".md" or not page.exists():
            continue
        seen.add(page)
        queue.extend((page.parent / path).resolve() for path, _ in links(page) if path)
    return seen


def test_every_link_and_anchor_leads_somewhere():
    assert broken_links(pages()) == []


def test_every_docs_page_is_reached_from_the_readme():
    assert set(p.resolve() for p in DOCS.rglob("*.md")) - reachable_from(README) == set()


@pytest.mark.parametrize("page", pages(), ids=lambda p: str(p.relative_to(ROOT)))
def test_names_no_commit_or_digest(page):
    assert HEX_NAME.findall(page.read_text()) == []


def copy_of_the_pages(tmp_path):
    shutil.copy(README, tmp_path / "README.md")
    shutil.copy(ROOT / "CHANGELOG.md", tmp_path / "CHANGELOG.md")
    shutil.copytree(DOCS, tmp_path / "docs", ignore=shutil.ignore_patterns("*.png"))
    for picture in DOCS.rglob("*.png"):
        target = tmp_path / "docs" / picture.relative_to(DOCS)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.touch()
    return tmp_path


# Each change breaks a link the pages hold today, and the check must say so.
BREAKAGES = {
    "a page moved": lambda root: (root / "docs/hosts.md").rename(root / "docs/host-notes.md"),
    "a heading renamed": lambda root: (root / "docs/building.md").write_text(
        (root / "docs/building.md").read_text().replace("## The JUCE patches", "## Patches to JUCE")),
    "a picture removed": lambda root: (root / "docs/kalvo-snapshot.png").unlink(),
}


@pytest.mark.parametrize("change", BREAKAGES)
def test_a_broken_link_is_found(tmp_path, change):
    root = copy_of_the_pages(tmp_path)
    copied = [root / "README.md", *sorted((root / "docs").rglob("*.md"))]
    assert broken_links(copied) == []
    BREAKAGES[change](root)
    copied = [p for p in copied if p.exists()]
    assert broken_links(copied) != []


@pytest.mark.parametrize("text, named", [
    ("the two clones of 949f0d8 gave", ["949f0d8"]),
    ("sha256 `1926d80f…dba68d`", ["1926d80f"]),
    ("built 3f8019d in two clones", ["3f8019d"]),
    ("-ffp-contract=off and AVX512 at 0.075 dB", []),
    ("a colour #1a2b3c and 2026-12-13", []),
])
def test_hex_names_are_told_from_other_words(text, named):
    assert HEX_NAME.findall(text) == named
