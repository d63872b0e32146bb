#!/usr/bin/env python3
"""Packs a directory into a zip that is the same bytes from the same files: entries sorted by name, every time stamp
the one given, no owner, permission or extra fields, each file deflated at level 9.
Usage: pack_zip.py OUTPUT.zip DIRECTORY SECONDS-SINCE-1970 [TOP-DIRECTORY-NAME]"""
import os
import sys
import time
import zipfile


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    out, directory, stamp = sys.argv[1], sys.argv[2], int(sys.argv[3])
    top = sys.argv[4] if len(sys.argv) == 5 else ""
    # Zip stores a local date and time from 1980 on, to two seconds; the commit's own, read in UTC.
    when = max(time.gmtime(stamp)[:6], (1980, 1, 1, 0, 0, 0))
    names = []
    for parent, dirs, files in os.walk(directory):
        dirs.sort()
        for f in files:
            names.append(os.path.relpath(os.path.join(parent, f), directory).replace(os.sep, "/"))
    if not names:
        sys.exit(f"pack_zip.py: no files in {directory}")
    part = out + ".part"
    with zipfile.ZipFile(part, "w") as archive:
        for name in sorted(names):
            info = zipfile.ZipInfo(f"{top}/{name}" if top else name, date_time=when)
            # Made on MS-DOS as far as the reader knows: no Unix modes, owners or times in the entry, and the one
            # attribute Windows' own zip folders give a file, "archive" (zipfile will not store none).
            info.create_system = 0
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(directory, name), "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(part, out)


if __name__ == "__main__":
    main()
