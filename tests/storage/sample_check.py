"""Checks a compound document against a folder tree, with olefile and with libgsf's gsf tool.

original CONTAINER LISTING FOLDER [DAMAGED...]: LISTING (what cfbtool list printed) names every
    storage and stream olefile finds in CONTAINER, and FOLDER (as cfbtool unpack wrote it)
    holds them, each stream with the bytes olefile reads, except the DAMAGED streams (paths as
    cfbtool shows them): those are absent, and olefile too reads them short of the size their
    entry claims. olefile's names are taken by the low byte of each character, as the storage
    library reads them.
written CONTAINER FOLDER: CONTAINER (as cfbtool pack wrote it) opens in olefile without a noted
    problem and in gsf without a warning; both find exactly the tree of FOLDER, and read each
    stream with the bytes of its file.
Prints each difference; exits 0 when there is none."""
import os
import re
import subprocess
import sys

import olefile


def shown(name):
    """A stored name as cfbtool shows it (the escaping of cfbtool's names.h)."""
    raw = bytes(ord(c) & 0xFF for c in name).split(b"\0")[0]
    if not raw:
        return "%00"
    only_dots = all(b == 0x2E for b in raw)
    return "".join("%%%02X" % b if b < 0x20 or 0x7F <= b <= 0x9F or b in (0x25, 0x2F) or only_dots else chr(b)
                   for b in raw)


def stored(name):
    """The stored name of a file name cfbtool wrote, as a string of Latin-1 characters."""
    if name == "%00":
        return ""
    return re.sub(r"%([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def folder_tree(folder):
    """Relative paths of the folder's storages (folders) and streams (files, with bytes)."""
    storages, streams = set(), {}
    for top, dirs, files in os.walk(folder):
        rel = os.path.relpath(top, folder)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        storages.update(prefix + d for d in dirs)
        for f in files:
            with open(os.path.join(top, f), "rb") as data:
                streams[prefix + f] = data.read()
    return storages, streams


def listed_paths(listing):
    """The paths of cfbtool list's lines, storages without their final slash."""
    paths = set()
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            m = re.match(r"^(storage|stream) +(-|\d+)  (.*?)(  \(.*\))*$", line.rstrip("\n"))
            if m:
                paths.add(m.group(3).rstrip("/") if m.group(1) == "storage" else m.group(3))
    return paths


def check_original(container, listing, folder, damaged):
    problems = []
    ole = olefile.OleFileIO(container)
    storages, streams = folder_tree(folder)
    found_storages, found_streams = set(), set()
    for path in ole.listdir(streams=True, storages=True):
        name = "/".join(shown(part) for part in path)
        if ole.get_type(path) == olefile.STGTY_STORAGE:
            found_storages.add(name)
            continue
        data = ole.openstream(path).read()
        if name in damaged:
            if len(data) == ole.get_size(path):
                problems.append("%s: olefile reads it whole, yet it was refused as damaged" % name)
            if name in streams:
                problems.append("%s: damaged, yet extracted" % name)
            continue
        found_streams.add(name)
        if name not in streams:
            problems.append("%s: olefile reads %d bytes, the folder has no such file" % (name, len(data)))
        elif streams[name] != data:
            problems.append("%s: %d bytes differ from olefile's %d" % (name, len(streams[name]), len(data)))
    problems += ["%s: in the folder, not found by olefile" % n for n in sorted(set(streams) - found_streams)]
    problems += ["storage %s: differs" % n for n in sorted(storages ^ found_storages)]
    everything = found_storages | found_streams | damaged
    problems += ["cfbtool list: %s differs" % n for n in sorted(listed_paths(listing) ^ everything)]
    return problems


def check_written(container, folder):
    problems = []
    storages, streams = folder_tree(folder)
    ole = olefile.OleFileIO(container)
    problems += ["olefile notes: %s" % (issue,) for issue in ole.parsing_issues]
    found = {}
    for path in ole.listdir(streams=True, storages=True):
        found["/".join(path)] = ole.openstream(path).read() if ole.get_type(path) == olefile.STGTY_STREAM else None
    want = {"/".join(stored(p) for p in name.split("/")): None for name in storages}
    want.update({"/".join(stored(p) for p in name.split("/")): data for name, data in streams.items()})
    for name in sorted(set(found) | set(want)):
        if found.get(name, 0) != want.get(name, 0):
            problems.append("olefile: %r differs from the folder" % name)

    listed = subprocess.run(["gsf", "list", container], capture_output=True)
    if listed.returncode != 0 or listed.stderr:
        problems.append("gsf list: exit %d, %r" % (listed.returncode, listed.stderr))
    gsf_sizes = {}
    for line in listed.stdout.split(b"\n"):
        m = re.match(rb"^([df]) +(\d+) (.*)$", line)
        if m and m.group(3) != b"*root*":
            gsf_sizes[m.group(3).decode("utf-8")] = int(m.group(2)) if m.group(1) == b"f" else None
    if set(gsf_sizes) != set(want):
        problems.append("gsf list: %r" % sorted(set(gsf_sizes) ^ set(want)))
    # gsf cat writes the members one after the other: with the sizes gsf lists, the bytes of
    # every stream are checked in a few calls.
    names = sorted(n for n, data in want.items() if data is not None)
    for name in names:
        if gsf_sizes.get(name, -1) != len(want[name]):
            problems.append("gsf list %r: size %r, want %d" % (name, gsf_sizes.get(name), len(want[name])))
    for start in range(0, len(names), 500):
        batch = names[start:start + 500]
        cat = subprocess.run(["gsf", "cat", container] + batch, capture_output=True)
        expected = b"".join(want[n] for n in batch)
        if cat.returncode != 0 or cat.stderr or cat.stdout != expected:
            problems.append("gsf cat %r...: exit %d, %d bytes of %d, %r" % (batch[0], cat.returncode, len(cat.stdout),
                                                                      len(expected), cat.stderr))
    return problems


def main(argv):
    if argv[1] == "original":
        problems = check_original(argv[2], argv[3], argv[4], set(argv[5:]))
    else:
        problems = check_written(argv[2], argv[3])
    for p in problems:
        print(p)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
