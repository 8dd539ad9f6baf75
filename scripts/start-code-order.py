#!/usr/bin/env python3
"""Writes cmake/start-code-hot.ld: the code sections a mode switch runs, which the programs' link
places together at the front of the start code (cmake/start-code-first.ld), so that a start
touches as few pages of code as it can.

It runs `CWXTools SetMode` under valgrind's callgrind on a fresh device (a switch that changes
the mode and one that chooses it again), finds in the link map which input section holds each
instruction that ran, and lists those sections, each library's together.

    scripts/start-code-order.py [build folder]      (default: build; needs valgrind)

The list only orders code: a section it names that a later change renamed or removed is simply
not found by the link, and the program works as before, a little slower to start.
"""
import bisect
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "cmake", "start-code-hot.ld")

# An input section in the link map: its name, then (on the same line or the next) its address,
# size and file.
SECTION_ALONE = re.compile(r"^ (\.text\S*)\s*$")
SECTION_LINE = re.compile(r"^ (\.text\S*)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")
PLACE_LINE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(.+)$")
ARCHIVE_MEMBER = re.compile(r"(?:.*/)?([^/]+\.a)\((.+)\)$")


def input_sections(map_file):
    sections = []
    with open(map_file) as text:
        lines = text.read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        whole = SECTION_LINE.match(line)
        if whole:
            sections.append((int(whole.group(2), 16), int(whole.group(3), 16), whole.group(1), whole.group(4).strip()))
        else:
            alone = SECTION_ALONE.match(line)
            place = PLACE_LINE.match(lines[i + 1]) if alone and i + 1 < len(lines) else None
            if place:
                sections.append((int(place.group(1), 16), int(place.group(2), 16), alone.group(1), place.group(3).strip()))
                i += 1
        i += 1
    return sorted(s for s in sections if s[0] > 0 and s[1] > 0)


def executed_addresses(callgrind_file):
    """Every instruction address callgrind counted (run with --dump-instr=yes)."""
    address = 0
    with open(callgrind_file) as text:
        for line in text:
            if not line or line[0] not in "0123456789+-":
                continue
            word = line.split(None, 1)[0]
            if word.startswith("0x"):
                address = int(word, 16)
            elif word[0] == "+":
                address += int(word[1:])
            elif word[0] == "-":
                address -= int(word[1:])
            else:
                continue
            yield address


def pattern(section):
    _, _, name, file = section
    member = ARCHIVE_MEMBER.match(file)
    if member:
        return member.group(1), "*%s:%s(%s)" % (member.group(1), member.group(2), name)
    return "", "*%s(%s)" % (os.path.basename(file), name)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
    program = os.path.join(build, "bin", "CWXTools")
    sections = input_sections(os.path.join(build, "CWXTools.map"))
    starts = [s[0] for s in sections]
    hot = set()
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, CWX_DEVICE=os.path.join(folder, "device"))
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=300)
        subprocess.run([os.path.join(build, "bin", "cwxdevice"), "init"], check=True, **quiet)
        subprocess.run([program, "SetMode", "2"], check=True, **quiet)
        # That first start left the watcher running; the measured starts find it and end.
        for _ in range(200):
            windows = subprocess.run([os.path.join(build, "bin", "cwxdevice"), "windows"], capture_output=True,
                                     text=True, env=env, timeout=60).stdout
            if any(line.split("\t")[1:2] == ["CWXWnd"] for line in windows.splitlines()):
                break
            time.sleep(0.05)
        else:
            sys.exit("the watcher did not start")
        for run, mode in (("change", "3"), ("again", "3")):
            out = os.path.join(folder, "callgrind." + run)
            subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes", "--callgrind-out-file=" + out, program,
                            "SetMode", mode], check=True, **quiet)
            for address in executed_addresses(out):
                k = bisect.bisect_right(starts, address) - 1
                if k >= 0 and address < sections[k][0] + sections[k][1]:
                    hot.add(k)
        # The watcher the first start left running ends with its device.
        subprocess.run([os.path.join(build, "bin", "cwxdevice"), "send", "CWXWnd", "16"], **quiet)
    # Ours first, then the libraries; within each, by name (a stable list from run to run).
    listed = sorted({pattern(sections[k]) for k in hot}, key=lambda p: (not p[0].startswith("libcwx"), p[0], p[1]))
    size = sum(sections[k][1] for k in hot)
    with open(OUT, "w") as out:
        out.write("/* Written by scripts/start-code-order.py: the code sections a mode switch runs. */\n")
        for _, line in listed:
            out.write(line + "\n")
    print("%s: %d sections, %d bytes" % (os.path.relpath(OUT), len(listed), size))


if __name__ == "__main__":
    main()
