#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Checks a built KALVO.lv2 bundle: Debian's lv2_validate must report nothing, and the metadata
must describe KALVO: AMOUNT and MODE as input control ports after the audio, atom, latency and
bypass ports, at their indices, and no other control a host could offer a user."""

import re
import subprocess
import sys
from pathlib import Path

PLUGIN = "urn:kalvo-audio:kalvo"
LV2 = "http://lv2plug.in/ns/lv2core#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
RDF_VALUE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value"
RDFS_LABEL = "http://www.w3.org/2000/01/rdf-schema#label"
DOAP_NAME = "http://usefulinc.com/ns/doap#name"
PRESET = "http://lv2plug.in/ns/ext/presets#Preset"
STATE = "http://lv2plug.in/ns/ext/state#state"
XSD_INTEGER = "http://www.w3.org/2001/XMLSchema#integer"
PSET_VALUE = "http://lv2plug.in/ns/ext/presets#value"
PATCH = "http://lv2plug.in/ns/ext/patch#"
NOT_ON_GUI = "http://lv2plug.in/ns/ext/port-props#notOnGUI"
DOAP_MAINTAINER = "http://usefulinc.com/ns/doap#maintainer"
FOAF = "http://xmlns.com/foaf/0.1/"
BOUNDED_BLOCK_LENGTH = "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength"

# Every port by index, as hosts store them in sessions: the audio ports, JUCE's own ports and then
# the parameters.
PORT_SYMBOLS = ["audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out", "latency",
                "enabled", "AMOUNT", "MODE"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def validator_errors(ttl_files):
    result = subprocess.run(["lv2_validate", *map(str, ttl_files)], capture_output=True, text=True)
    lines = (result.stdout + result.stderr).splitlines()
    errors = []
    for i, line in enumerate(lines):
        if line.startswith("error:"):
            detail = [l.strip() for l in lines[i + 1 : i + 5] if l.startswith(" ")][:3]
            errors.append((line[len("error:") :].strip(), detail))
    return errors


TRIPLE = re.compile(r'^(\S+) <([^>]+)> (.+) \.$')


def strip_term(term):
    term = term.strip()
    if term.startswith("<") and term.endswith(">"):
        return term[1:-1]
    literal = re.match(r'^"(.*)"(\^\^<[^>]+>)?$', term)
    return literal.group(1) if literal else term


def literal_type(term):
    typed = re.match(r'^".*"\^\^<([^>]+)>$', term.strip())
    return typed.group(1) if typed else None


def triples(ttl_file, with_types=False):
    out = subprocess.run(["sordi", ttl_file.resolve().as_uri()], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        match = TRIPLE.match(line)
        if match:
            obj = strip_term(match.group(3))
            yield strip_term(match.group(1)), match.group(2), (obj, literal_type(match.group(3))) if with_types else obj


def objects(graph, subject, predicate):
    return [o for s, p, o in graph if s == subject and p == predicate]


def main(bundle):
    ttl_files = sorted(bundle.glob("*.ttl"))
    check(len(ttl_files) >= 2, f"no Turtle files in {bundle}")

    errors = validator_errors(ttl_files)
    for error in errors:
        failures.append(f"lv2_validate: {error[0]} {error[1]}")

    graph = [t for f in ttl_files for t in triples(f)]

    classes = objects(graph, PLUGIN, RDF_TYPE)
    check(LV2 + "Plugin" in classes, f"{PLUGIN} is not declared an lv2:Plugin")
    # Hosts file it under compressors, as the VST3's Fx|Dynamics does.
    check(LV2 + "CompressorPlugin" in classes, f"{PLUGIN}'s classes {classes} do not say it is a compressor")

    # An empty URI resolves to the Turtle file itself, which hosts then show as the
    # author's e-mail or homepage.
    for maintainer in objects(graph, PLUGIN, DOAP_MAINTAINER):
        for field in ("homepage", "mbox"):
            for uri in objects(graph, maintainer, FOAF + field):
                check(not uri.startswith("file:"), f"the maintainer's {field} is the file {uri}")
    check(objects(graph, PLUGIN, DOAP_NAME) == ["KALVO"], "the plug-in's doap:name is not KALVO")

    ports = objects(graph, PLUGIN, LV2 + "port")
    audio = {"in": 0, "out": 0}
    for port in ports:
        types = objects(graph, port, RDF_TYPE)
        if LV2 + "AudioPort" in types:
            audio["in" if LV2 + "InputPort" in types else "out"] += 1
    check(audio == {"in": 2, "out": 2}, f"audio ports {audio}, expected two in and two out")

    by_index = {}
    for port in ports:
        for index in objects(graph, port, LV2 + "index"):
            by_index[int(index)] = port
    symbols = [objects(graph, by_index[i], LV2 + "symbol") if i in by_index else None for i in range(len(by_index))]
    check(symbols == [[s] for s in PORT_SYMBOLS], f"ports by index {symbols}, expected {PORT_SYMBOLS}")

    def port(symbol):
        return by_index.get(PORT_SYMBOLS.index(symbol), "")

    # Hosts that ignore notOnGUI (Qtractor) show every input control port as a control: only the
    # bypass may join AMOUNT and MODE there, and generic controls that honour it leave it out.
    controls = [symbol for symbol in PORT_SYMBOLS
                if {LV2 + "InputPort", LV2 + "ControlPort"} <= set(objects(graph, port(symbol), RDF_TYPE))]
    check(controls == ["enabled", "AMOUNT", "MODE"], f"input control ports {controls}, expected enabled, AMOUNT and MODE")
    check(NOT_ON_GUI in objects(graph, port("enabled"), LV2 + "portProperty"), "enabled is not marked notOnGUI")
    check(objects(graph, port("enabled"), LV2 + "designation") == [LV2 + "enabled"], "enabled is not the host's bypass")

    for symbol, label, maximum in (("AMOUNT", "Amount", 1), ("MODE", "Mode", 4)):
        p = port(symbol)
        check({LV2 + "InputPort", LV2 + "ControlPort"} <= set(objects(graph, p, RDF_TYPE)), f"{symbol} is not an input control port")
        check(objects(graph, p, LV2 + "name") == [label], f"{symbol}'s name is not {label}")
        check([float(v) for v in objects(graph, p, LV2 + "minimum")] == [0.0], f"{symbol} minimum is not 0")
        check([float(v) for v in objects(graph, p, LV2 + "maximum")] == [float(maximum)], f"{symbol} maximum is not {maximum}")
        check([float(v) for v in objects(graph, p, LV2 + "default")] == [0.0], f"{symbol} default is not 0")

    points = {}
    for point in objects(graph, port("MODE"), LV2 + "scalePoint"):
        for label in objects(graph, point, RDFS_LABEL):
            for value in objects(graph, point, RDF_VALUE):
                points[float(value)] = label
    expected = {0.0: "Vocal", 1.0: "Perc", 2.0: "Bass", 3.0: "Pad", 4.0: "Extra"}
    check(points == expected, f"MODE scale points {points}, expected {expected}")

    # Hosts show MODE in whole steps, named from its scale points; AMOUNT is a continuous number.
    for symbol, expected in (("AMOUNT", []), ("MODE", [LV2 + "enumeration", LV2 + "integer"])):
        properties = sorted(objects(graph, port(symbol), LV2 + "portProperty"))
        check(properties == expected, f"{symbol} has port properties {properties}, expected {expected}")

    # No patch parameters beside the ports: a host would show each control twice.
    check(not [t for t in graph if t[1] in (PATCH + "writable", PATCH + "readable") or t[2] == LV2 + "Parameter"],
          "the bundle still describes patch parameters")

    # Only what KALVO cannot run without is required: its entry point supplies
    # bufs:boundedBlockLength when a host does not, and hosts skip a plug-in that requires a
    # feature they do not offer.
    required = sorted(objects(graph, PLUGIN, LV2 + "requiredFeature"))
    check(required == ["http://lv2plug.in/ns/ext/options#options", "http://lv2plug.in/ns/ext/urid#map"],
          f"required features {required}")
    check(BOUNDED_BLOCK_LENGTH in objects(graph, PLUGIN, LV2 + "optionalFeature"),
          "bufs:boundedBlockLength is not listed as an optional feature")
    typed = [t for f in ttl_files for t in triples(f, with_types=True)]
    mode_numbers = [o for s, p, o in typed if (s == port("MODE") and p in (LV2 + "default", LV2 + "minimum", LV2 + "maximum"))
                    or (p == RDF_VALUE and s in objects(graph, port("MODE"), LV2 + "scalePoint"))]
    check(len(mode_numbers) == 8 and all(kind == XSD_INTEGER for _, kind in mode_numbers),
          f"MODE's numbers are not all integers: {mode_numbers}")

    # A listed preset must set the values it names: each holds a whole saved state, and the
    # parameters' port values, which hosts set from it.
    presets = [s for s, p, o in graph if p == RDF_TYPE and o == PRESET]
    check(len(presets) == 1 and objects(graph, presets[0], RDFS_LABEL) == ["Default"], f"presets {presets}")
    for preset in presets:
        states = objects(graph, preset, STATE)
        check(len(states) == 1 and objects(graph, states[0], PLUGIN + ":StateString") != [],
              f"preset {preset} holds no saved state")
        values = {symbol: value for p in objects(graph, preset, LV2 + "port")
                  for symbol in objects(graph, p, LV2 + "symbol") for value in objects(graph, p, PSET_VALUE)}
        check({k: float(v) for k, v in values.items()} == {"AMOUNT": 0.0, "MODE": 0.0},
              f"preset {preset} holds the port values {values}")
        # Ardour sets a port from a preset only from a float, which a whole number is not.
        kinds = [kind for p in objects(graph, preset, LV2 + "port") for s, predicate, (_, kind) in typed
                 if s == p and predicate == PSET_VALUE]
        check(len(kinds) == 2 and XSD_INTEGER not in kinds, f"preset {preset}'s port values are typed {kinds}")

    for failure in failures:
        print("FAIL:", failure)
    print("lv2_validate finds nothing, and the metadata describes KALVO" if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
