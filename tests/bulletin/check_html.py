#!/usr/bin/python3
"""Checks an HTML bulletin as its readers meet it.

check_html.py PAGE DOM JSON EXPECTED

PAGE is the bulletin as written, DOM what headless Chromium made of it
(--dump-dom), JSON the JSON bulletin of the same table, EXPECTED a JSON
list of [place, name, score] or [place, name, bbs, score], the text each
row must show. Validates PAGE with tidy and with html5lib's strict parser,
then reads the table back out of Chromium's DOM: every place, name and
score in its cell, as text, and no element a name could have made.
Prints what is wrong and exits 1; exits 0 when all is right.
"""
import json
import subprocess
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def text(element):
    return "".join(element.itertext())


def main(page_path, dom_path, json_path, expected_path):
    faults = []
    page = open(page_path, "rb").read()
    expected = json.load(open(expected_path, encoding="utf-8"))

    tidy = subprocess.run(["tidy", "-q", "-e", "-utf8", page_path],
                          capture_output=True, text=True)
    if tidy.returncode != 0:
        faults.append("tidy: " + tidy.stderr.strip())
    parser = html5lib.HTMLParser(strict=True)
    try:
        parser.parse(page)
    except html5lib.html5parser.ParseError as error:
        faults.append(f"html5lib: {error}")

    dom = html5lib.parse(open(dom_path, "rb").read())
    if dom.find(f".//{NS}meta[@name='viewport']") is None:
        faults.append("no viewport meta")
    for tag in ("script", "iframe", "object", "embed", "img", "a", "b"):
        if dom.findall(f".//{NS}{tag}"):
            faults.append(f"the DOM holds a <{tag}> element")
    table = dom.find(f".//{NS}table")
    if table is None or table.find(f"{NS}caption") is None:
        faults.append("no table with a caption")
        return report(faults)
    headers = table.findall(f"{NS}thead/{NS}tr/{NS}th")
    if not headers or any(h.get("scope") != "col" for h in headers):
        faults.append("column headers without scope=col")
    rows = table.findall(f"{NS}tbody/{NS}tr")
    if len(rows) != len(expected):
        faults.append(f"{len(rows)} rows, {len(expected)} expected")
    for row, want in zip(rows, expected):
        cells = list(row)
        got = [text(c) for c in cells]
        want = [str(w) for w in want]
        if got != want:
            faults.append(f"row shows {got!r}, expected {want!r}")
        if cells[1].tag != f"{NS}th" or cells[1].get("scope") != "row":
            faults.append(f"the name of row {got[0]} is no row header")
        for cell in cells:
            if len(cell):
                faults.append(f"a cell of row {got[0]} holds an element")

    places = json.load(open(json_path, encoding="utf-8"))["places"]
    shown = [[p["place"], p["name"]] + ([p["bbs"]] if "bbs" in p else []) + [p["score"]]
             for p in places]
    if [[str(v) for v in p] for p in shown] != [[str(v) for v in w] for w in expected]:
        faults.append(f"the JSON holds {shown!r}")
    return report(faults)


def report(faults):
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
