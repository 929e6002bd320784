#!/usr/bin/env python3
# Generates the C++ constants of the settings vocabulary (qz/vocabulary.h and vocabulary.cpp)
# from vocabulary.tsv, so that the model, the filter, the dialog and the tools name items and
# values through one checked list. Run by the build; exits 1 with a message on a bad data file.
import argparse
import re
import sys

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
NAME = re.compile(r"^[A-Za-z0-9_.\-]+$")


def fail(path, line_no, message):
    sys.stderr.write(f"{path}:{line_no}: error: {message}\n")
    sys.exit(1)


def item_identifier(item):
    parts = item.split("_")
    camel = parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])
    return "psd_" + camel


def value_spelling(value):
    return value.replace(".", "Dot").replace("-", "Hyphen")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_rows(path):
    rows = []
    items = {}
    seen_pairs = set()
    with open(path, encoding="utf-8") as data:
        for line_no, line in enumerate(data, start=1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 5:
                fail(path, line_no, f"expected 5 TAB-separated columns, found {len(cells)}")
            kind, item, value, ident, note = cells
            if kind not in ("item", "choice"):
                fail(path, line_no, f"unknown kind '{kind}'")
            if not NAME.match(item):
                fail(path, line_no, f"item name '{item}' holds characters outside [A-Za-z0-9_.-]")
            if kind == "item":
                if value:
                    fail(path, line_no, "an item row has no value")
                if item in items:
                    fail(path, line_no, f"item '{item}' is listed twice")
                ident = ident or item_identifier(item)
                items[item] = ident
            else:
                if item not in items:
                    fail(path, line_no, f"choice of '{item}' before (or without) its item row")
                if not value or not NAME.match(value):
                    fail(path, line_no, f"choice value '{value}' is empty or holds odd characters")
                if (item, value) in seen_pairs:
                    fail(path, line_no, f"choice '{value}' of '{item}' is listed twice")
                seen_pairs.add((item, value))
                ident = ident or items[item] + "_" + value_spelling(value)
            if not IDENT.match(ident):
                fail(path, line_no, f"'{ident}' is not a valid C++ identifier; give one")
            rows.append((line_no, kind, item, value, ident, note))
    seen_idents = {}
    for line_no, _, _, _, ident, _ in rows:
        if ident in seen_idents:
            fail(path, line_no, f"identifier '{ident}' already made on line {seen_idents[ident]}")
        seen_idents[ident] = line_no
    return rows


def write_header(rows, path):
    out = [
        "// Settings vocabulary: the item names and choice values that every part of the driver",
        "// shares. Generated from resources/vocabulary/vocabulary.tsv by generate_vocabulary.py;",
        "// do not edit.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <span>",
        "",
        "namespace qz::vocabulary {",
        "",
    ]
    for _, kind, item, value, ident, _ in rows:
        out.append(f"inline constexpr const char* {ident} = {c_string(value if kind == 'choice' else item)};")
    out += [
        "",
        "// Whether a vocabulary entry names an item or one choice value of a pick-one item.",
        "enum class EntryKind { Item, Choice };",
        "",
        "// One constant of the vocabulary: its kind, item name, choice value (\"\" for an item) and",
        "// the name of its C++ constant.",
        "struct Entry {",
        "    EntryKind kind;",
        "    const char* item;",
        "    const char* value;",
        "    const char* identifier;",
        "};",
        "",
        f"inline constexpr std::size_t EntryCount = {len(rows)};",
        "",
        "// Every constant of the vocabulary in data-file order (items first, then choices); never fails.",
        "std::span<const Entry> allEntries();",
        "",
        "}  // namespace qz::vocabulary",
        "",
    ]
    with open(path, "w", encoding="utf-8") as header:
        header.write("\n".join(out))


def write_source(rows, path):
    out = [
        "// Table of every constant of the settings vocabulary, for checks and for code that walks",
        "// all names. Generated from resources/vocabulary/vocabulary.tsv; do not edit.",
        '#include "qz/vocabulary.h"',
        "",
        "#include <array>",
        "",
        "namespace qz::vocabulary {",
        "namespace {",
        "",
        "constexpr std::array<Entry, EntryCount> kEntries{{",
    ]
    for _, kind, item, value, ident, _ in rows:
        k = "EntryKind::Choice" if kind == "choice" else "EntryKind::Item"
        out.append(f"    {{{k}, {c_string(item)}, {c_string(value)}, {c_string(ident)}}},")
    out += [
        "}};",
        "",
        "}  // namespace",
        "",
        "std::span<const Entry> allEntries() { return kEntries; }",
        "",
        "}  // namespace qz::vocabulary",
        "",
    ]
    with open(path, "w", encoding="utf-8") as source:
        source.write("\n".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("data")
    parser.add_argument("header")
    parser.add_argument("source")
    args = parser.parse_args()
    rows = read_rows(args.data)
    write_header(rows, args.header)
    write_source(rows, args.source)


if __name__ == "__main__":
    main()
