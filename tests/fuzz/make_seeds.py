#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Writes the fuzzers' seed inputs: make_seeds.py OUTPUT_DIR makes OUTPUT_DIR/state and
OUTPUT_DIR/parameter_text. Generated rather than kept, so they follow the format here."""

import shutil
import struct
import sys
from pathlib import Path

MAGIC = 0x21324356
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?> '


def block(xml, magic=MAGIC, length=None):
    """The envelope of a saved state: magic, XML length, XML text, a zero byte."""
    text = xml.encode()
    declared = len(text) if length is None else length
    return struct.pack("<II", magic, declared & 0xFFFFFFFF) + text + b"\0"


def params(*children, root="Parameters"):
    body = "".join(f'<PARAM id="{pid}" value="{value}"/>' for pid, value in children)
    return f"{DECLARATION}<{root}>{body}</{root}>"


def state_seeds():
    fresh = params(("AMOUNT", "0.0"), ("MODE", "0.0"))
    valid = {
        "fresh": block(fresh),
        "pad-half": block(params(("AMOUNT", "0.5"), ("MODE", "3.0"))),
        "extra-full": block(params(("AMOUNT", "1.0"), ("MODE", "4.0"))),
    }
    old_and_foreign = {
        # Written before a parameter existed, or by a hand that spelled things differently.
        "mode-only": block(params(("MODE", "2.0"))),
        "lowercase-root": block(params(("AMOUNT", "0.3"), ("MODE", "1.0"), root="parameters")),
        "out-of-range": block(params(("AMOUNT", "1.7"), ("MODE", "9"))),
        "non-numbers": block(params(("AMOUNT", "nan"), ("MODE", "abc"))),
        "infinities": block(params(("AMOUNT", "-inf"), ("MODE", "inf"))),
        "extra-children": block(DECLARATION + '<Parameters version="2"><PARAM id="AMOUNT" value="0.2" lock="1"/>'
                                '<PARAM id="WIDTH" value="3"/><UI w="405"/></Parameters>'),
        "other-plugin": block(DECLARATION + '<PLUGINSTATE><PARAM id="gain" value="0.5"/></PLUGINSTATE>'),
        "wrapper-state": block(DECLARATION + '<VST3PluginState><IComponent>4.VC2!</IComponent></VST3PluginState>'),
        "other-magic": block(fresh, magic=0x4B6E6343),
        "raw-xml": fresh.encode(),
    }
    whole = valid["pad-half"]
    truncated = {f"truncated-{n}": whole[:n] for n in (0, 1, 4, 8, 9, 20, len(whole) // 2, len(whole) - 1)}
    bad_lengths = {
        "length-zero": block(fresh, length=0),
        "length-negative": block(fresh, length=-1),
        "length-huge": block(fresh, length=0x7FFFFFFF),
        "length-short": block(fresh, length=len(fresh) // 2),
        "length-long": block(fresh, length=len(fresh) + 100),
    }
    return {**valid, **old_and_foreign, **truncated, **bad_lengths}


def text_seeds():
    texts = ["0.5", "0.500", "1", "0", "-0.25", "2", "1e999", "-1e999", "nan", "0.0015", " 0.25",
             "0.25abc", "1,5", "0x10", "", "Vocal", "Perc", "Bass", "Pad", "Extra", "pad", "Pad ", "EXTRA",
             "\u00e9t\u00e9"]
    return {f"text-{i}": t.encode() for i, t in enumerate(texts)}


def main():
    out = Path(sys.argv[1])
    for name, seeds in (("state", state_seeds()), ("parameter_text", text_seeds())):
        folder = out / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for seed_name, data in seeds.items():
            (folder / seed_name).write_bytes(data)


if __name__ == "__main__":
    main()
