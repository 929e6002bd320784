#!/usr/bin/env python3
# Builds a queue PPD of the driver from its template: fills in the folder of the definition files
# and writes the private keywords whose values are property lists in their stored form (numbered
# chunks of Base64 text of the zlib-compressed XML property list). Run by the build, once for the
# build tree and once for the installed copy; exits 1 with a message on bad input.
#
# The stored form is the one the driver's keyword store reads back: the XML property list,
# compressed as a zlib stream (level -1, deflate, window bits 15, memory level 8, default
# strategy), encoded as standard Base64 without line breaks, cut into chunks of 200 characters
# written as "*KEY.0" ... "*KEY.n-1", then an empty "*KEY.n" that ends the chain and "*KEY.num"
# holding n.
import argparse
import base64
import plistlib
import re
import sys
import zlib

CHUNK = 200
KEYWORD = re.compile(r"^QZ[A-Za-z0-9]{1,30}$")


def fail(message):
    sys.stderr.write(f"build_ppd.py: error: {message}\n")
    sys.exit(1)


def stored_chunks(value):
    xml = plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True)
    xml = xml.split(b"\0", 1)[0]
    packer = zlib.compressobj(-1, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
    text = base64.b64encode(packer.compress(xml) + packer.flush()).decode("ascii")
    return [text[i : i + CHUNK] for i in range(0, len(text), CHUNK)]


def keyword_lines(keyword, plist_path):
    if not KEYWORD.match(keyword):
        fail(f"'{keyword}' is not a private keyword of the driver")
    try:
        with open(plist_path, "rb") as source:
            value = plistlib.load(source)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        fail(f"cannot read the property list {plist_path}: {error}")
    chunks = stored_chunks(value)
    lines = [f'*{keyword}.{index}: "{chunk}"' for index, chunk in enumerate(chunks)]
    lines.append(f'*{keyword}.{len(chunks)}: ""')
    lines.append(f'*{keyword}.num: "{len(chunks)}"')
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--template", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--psd-dir", required=True)
    parser.add_argument("--keyword", action="append", default=[], metavar="KEY=PLIST")
    args = parser.parse_args()
    if '"' in args.psd_dir or "\n" in args.psd_dir:
        fail("the definition folder path cannot stand in a PPD value")
    stored = []
    for spec in args.keyword:
        keyword, sep, path = spec.partition("=")
        if not sep:
            fail(f"--keyword needs KEY=PLIST, got '{spec}'")
        stored += keyword_lines(keyword, path)
    with open(args.template, encoding="ascii") as source:
        text = source.read()
    for marker in ("@QZ_PSD_DIRECTORY@", "@QZ_STORED_KEYWORDS@"):
        if text.count(marker) != 1:
            fail(f"the template must hold {marker} exactly once")
    text = text.replace("@QZ_PSD_DIRECTORY@", args.psd_dir)
    text = text.replace("@QZ_STORED_KEYWORDS@", "\n".join(stored))
    with open(args.output, "w", encoding="ascii", newline="\n") as out:
        out.write(text)


if __name__ == "__main__":
    main()
