#!/usr/bin/env python3
"""Prints CODE-MAP.md's entries for the rooms given: a line per header and source pair (or lone
file), from the whole first sentence of the comment that opens it, and the room's tests apart."""
import os
import re
import sys

EXTS = (".hpp", ".cpp", ".c", ".html", ".js", ".css", ".py")
# The opening comment in the file's own syntax.
OPENERS = [
    (re.compile(r"^// ?(.*)$"), None),
    (re.compile(r"^# ?(.*)$"), None),
    (re.compile(r"^/\* ?(.*?)( ?\*/)?$"), "*/"),
    (re.compile(r"^<!-- ?(.*?)( ?-->)?$"), "-->"),
]


def opening_comment(path):
    """The text of the file's first comment block, its lines joined."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    i = 0
    # A script's interpreter line, a page's doctype and a docstring's quotes come before its words.
    while i < len(lines) and (lines[i].startswith("#!") or not lines[i].strip()
                              or lines[i].lower().startswith("<!doctype")):
        i += 1
    if i < len(lines) and lines[i].startswith('"""'):
        text = []
        first = lines[i][3:]
        while True:
            end = first.find('"""')
            if end >= 0:
                text.append(first[:end])
                break
            text.append(first)
            i += 1
            if i >= len(lines):
                break
            first = lines[i]
        return " ".join(t.strip() for t in text if t.strip())
    for pattern, closer in OPENERS:
        if i >= len(lines) or not pattern.match(lines[i]):
            continue
        text = []
        while i < len(lines):
            m = pattern.match(lines[i]) if closer is None or not text else None
            line = m.group(1) if m else lines[i].strip()
            if closer is None and not m:
                break
            if closer is not None and closer in lines[i]:
                text.append(line.replace(closer, "").strip())
                break
            text.append(line.strip())
            i += 1
        return " ".join(t for t in text if t)
    return ""


def first_sentence(text):
    # A sentence ends at a full stop, a question or an exclamation mark before a space and a
    # capital, or at the end; "e.g." and a file name's dot do not end one.
    m = re.search(r"(?<!e\.g)(?<!i\.e)[.!?](?=\s+[A-Z(`\"]|\s*$)", text)
    return text[: m.end()] if m else text


def entries(room):
    names = sorted(n for n in os.listdir(room) if n.endswith(EXTS)
                   and os.path.isfile(os.path.join(room, n)))
    groups = {}
    for n in names:
        stem, ext = os.path.splitext(n)
        groups.setdefault(stem, []).append(ext)
    code, tests = [], []
    for stem in sorted(groups):
        exts = sorted(groups[stem], key=lambda e: EXTS.index(e))
        # The header says what the pair is for; its source only how.
        text = first_sentence(opening_comment(os.path.join(room, stem + exts[0])))
        label = "`" + stem + exts[0] + "`" + "".join("/`" + e + "`" for e in exts[1:])
        line = "- " + label + ": " + text
        is_test = stem.endswith("_test") or room.startswith(("tests", "fuzz", "bench"))
        (tests if is_test and not room.startswith(("tests", "fuzz", "bench")) else code).append(line)
    return code, tests


def main(rooms):
    for room in rooms:
        code, tests = entries(room)
        if not code and not tests:
            continue
        print()
        print("## " + room + "/")
        print()
        print("\n".join(code))
        if tests:
            print()
            print("Tests:")
            print()
            print("\n".join(tests))


if __name__ == "__main__":
    main(sys.argv[1:])
