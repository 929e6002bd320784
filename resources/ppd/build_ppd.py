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
#
# A table (--table KEY=TSV) is stored the same way, as an array of its rows, each row an array
# of its five texts (kind, option, option value, item, item value); see qpc7100-optionmap.tsv.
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


def read_plist(plist_path):
    try:
        with open(plist_path, "rb") as source:
            return plistlib.load(source)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        fail(f"cannot read the property list {plist_path}: {error}")


TABLE_KINDS = ("ppd", "ipp")
TABLE_COLUMNS = 5


def read_table(table_path):
    rows = []
    try:
        with open(table_path, encoding="utf-8") as source:
            lines = source.read().split("\n")
    except OSError as error:
        fail(f"cannot read the table {table_path}: {error}")
    for line_no, line in enumerate(lines, start=1):
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != TABLE_COLUMNS or not all(cells):
            fail(f"{table_path}:{line_no}: a row needs {TABLE_COLUMNS} non-empty cells")
        if cells[0] not in TABLE_KINDS:
            fail(f"{table_path}:{line_no}: unknown kind '{cells[0]}'")
        rows.append(cells)
    if not rows:
        fail(f"{table_path}: the table has no rows")
    return rows


def keyword_lines(keyword, value):
    if not KEYWORD.match(keyword):
        fail(f"'{keyword}' is not a private keyword of the driver")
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
    parser.add_argument("--table", action="append", default=[], metavar="KEY=TSV")
    args = parser.parse_args()
    if '"' in args.psd_dir or "\n" in args.psd_dir:
        fail("the definition folder path cannot stand in a PPD value")
    stored = []
    for spec in args.keyword:
        keyword, sep, path = spec.partition("=")
        if not sep:
            fail(f"--keyword needs KEY=PLIST, got '{spec}'")
        stored += keyword_lines(keyword, read_plist(path))
    for spec in args.table:
        keyword, sep, path = spec.partition("=")
        if not sep:
            fail(f"--table needs KEY=TSV, got '{spec}'")
        stored += keyword_lines(keyword, read_table(path))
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
