"""Compares a compound document, read with olefile, against a folder tree: storages are
folders, streams are files. Prints each difference, and each problem olefile notes while
parsing; exits 0 when there is none."""
import os
import sys

import olefile


def main(container, folder):
    ole = olefile.OleFileIO(container)
    differences = 0
    for issue in ole.parsing_issues:
        print("olefile notes: %s" % (issue,))
        differences += 1
    found = {}
    for path in ole.listdir(streams=True, storages=True):
        kind = ole.get_type(path)
        found["/".join(path)] = kind
    expected = {}
    for top, dirs, files in os.walk(folder):
        rel = os.path.relpath(top, folder)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        for d in dirs:
            expected[prefix + d] = olefile.STGTY_STORAGE
        for f in files:
            expected[prefix + f] = olefile.STGTY_STREAM
    for name in sorted(set(found) | set(expected)):
        if found.get(name) != expected.get(name):
            print("entry %s: container %s, folder %s" % (name, found.get(name), expected.get(name)))
            differences += 1
        elif expected[name] == olefile.STGTY_STREAM:
            with open(os.path.join(folder, name), "rb") as f:
                want = f.read()
            got = ole.openstream(name).read()
            if got != want:
                print("stream %s: %d bytes differ from the file's %d" % (name, len(got), len(want)))
                differences += 1
    print("checked %d entries, %d differences" % (len(expected), differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
