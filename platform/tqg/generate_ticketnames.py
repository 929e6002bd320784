#!/usr/bin/env python3
# Generates the job-ticket generator's key table and its wide item-name constants
# (quorvane_driver::psd and quorvane_driver::tqg) from the settings vocabulary and ticketkeys.tsv,
# so that the conversions, the masker and the JDF writer read one table. Run by the build; exits 1
# with a message on a bad data file.
import argparse
import os
import re
import sys

NAME = re.compile(r"^[A-Za-z0-9_.\-]+$")
ATTR = re.compile(r"^[A-Za-z][A-Za-z0-9]*$")
JDFTEXT = re.compile(r"^[A-Za-z0-9_.+\-]+$")  # "+" stands for a blank (XYPair texts)
NO_PROCESS = "-"  # the value says "none of this": the JDF leaves the process out
HOMES = {
    "ComponentLink", "DigitalPrintingParams", "LayoutPreparationParams", "StitchingParams",
    "HoleMakingParams", "FoldingParams", "TrimmingParams", "Media",
}
PASS_THROUGH = {"*int", "*real", "*nmtoken"}
# The home of a setting whose choices pick which process (and its parameter resource) runs.
PROCESS_HOME = "Process"
PROCESS_RESOURCES = {"AdhesiveBindingParams", "RingBindingParams"}
KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit
export extern false float for friend goto if inline int long mutable namespace new noexcept not
not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq itemname""".split())


def fail(path, line_no, message):
    sys.stderr.write(f"{path}:{line_no}: error: {message}\n")
    sys.exit(1)


def identifier(text):
    ident = text.replace(".", "Dot").replace("-", "Hyphen")
    if ident[:1].isdigit():
        ident = "_" + ident
    if ident in KEYWORDS:
        ident += "_"
    return ident


def wide(text):
    return 'L"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_vocabulary(path):
    """The vocabulary's items in file order and each item's choices, read and checked by the
    vocabulary's own generator, which lies beside the data file."""
    sys.dont_write_bytecode = True  # nothing is written into the source tree
    sys.path.insert(0, os.path.dirname(os.path.abspath(path)))
    from generate_vocabulary import read_rows

    items, choices = [], {}
    for _, kind, item, value, _, _ in read_rows(path):
        if kind == "item":
            items.append(item)
            choices[item] = []
        else:
            choices[item].append(value)
    return items, choices


def pairs(path, line_no, text, what):
    result = []
    for pair in text.split():
        left, sep, right = pair.partition("=")
        if not sep or not left or not NAME.match(left):
            fail(path, line_no, f"bad {what} pair '{pair}'")
        result.append((left, right))
    lefts = [left for left, _ in result]
    if len(set(lefts)) != len(lefts):
        fail(path, line_no, f"{what}: a value is listed twice")
    return result


def check_home_values(path, line_no, item, home_values, conversions, choices, process=False):
    """A mapped home lists every ticket value of the item once: with its JDF attributes (for
    the process home: the parameter resource of its process), with NO_PROCESS, or with nothing
    (JDF has no form for it: the value travels privately)."""
    ticket_values = [dict(conversions).get(choice, choice) for choice in choices[item]]
    listed = []
    for value, attributes in pairs(path, line_no, home_values, "home value"):
        if ticket_values and value not in ticket_values:
            fail(path, line_no, f"home value '{value}' is no ticket value of '{item}'")
        listed.append(value)
        if attributes in ("", NO_PROCESS):
            continue
        if process:
            if attributes not in PROCESS_RESOURCES:
                fail(path, line_no, f"'{attributes}' is no process resource")
            continue
        for attr_text in attributes.split(","):
            name, sep, text = attr_text.partition(":")
            if not sep or not ATTR.match(name) or not JDFTEXT.match(text):
                fail(path, line_no, f"bad JDF attribute '{attr_text}'")
    missing = [value for value in ticket_values if value not in listed]
    if missing:
        fail(path, line_no, f"home values of '{item}' miss {', '.join(missing)}")


def read_table(path, items, choices):
    rows = {}
    with open(path, encoding="utf-8") as data:
        for line_no, line in enumerate(data, start=1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 6:
                fail(path, line_no, f"expected 6 TAB-separated columns, found {len(cells)}")
            item, key, values, mask, home, home_values = cells
            if item not in choices:
                fail(path, line_no, f"'{item}' is not an item of the vocabulary")
            if item in rows:
                fail(path, line_no, f"'{item}' is listed twice")
            if key and not NAME.match(key):
                fail(path, line_no, f"ticket key '{key}' holds odd characters")
            conversions = pairs(path, line_no, values, "value")
            for left, right in conversions:
                if choices[item] and left not in choices[item]:
                    fail(path, line_no, f"'{left}' is no choice of '{item}'")
                if not right or not NAME.match(right):
                    fail(path, line_no, f"ticket value '{right}' is empty or odd")
            if len({right for _, right in conversions}) != len(conversions):
                fail(path, line_no, "two item values share one ticket value")
            if mask and (mask.count("=") != 1 or not mask.split("=")[0]):
                fail(path, line_no, f"mask '{mask}' is not key=value")
            if home == PROCESS_HOME:
                check_home_values(path, line_no, item, home_values, conversions, choices, True)
            elif home:
                resource, sep, attribute = home.partition("@")
                if not sep or resource not in HOMES or not ATTR.match(attribute):
                    fail(path, line_no, f"unknown home '{home}'")
                if home_values in PASS_THROUGH:
                    pass
                else:
                    check_home_values(path, line_no, item, home_values, conversions, choices)
            elif home_values:
                fail(path, line_no, "home values without a home")
            rows[item] = (line_no, key or item, values, mask, home, home_values)
    return rows


def build(vocabulary_path, table_path):
    items, choices = read_vocabulary(vocabulary_path)
    explicit = read_table(table_path, items, choices)
    table = []
    keys = {}
    for item in items:
        line_no, key, values, mask, home, home_values = explicit.get(
            item, (0, item, "", "", "", ""))
        if key in keys:
            fail(table_path, line_no, f"ticket key '{key}' already belongs to '{keys[key]}'")
        keys[key] = item
        table.append((item, key, values, mask, home, home_values))
    for item, key, _, mask, _, _ in table:
        if mask:
            mask_key = mask.split("=")[0]
            if mask_key not in keys:
                fail(table_path, explicit[item][0], f"mask key '{mask_key}' is no ticket key")
    return table, choices


def c_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_names(table, choices, path):
    out = [
        "// Wide item-name and value constants of the settings vocabulary (quorvane_driver::psd) and",
        "// the ticket keys and ticket values they travel under (quorvane_driver::tqg). Generated",
        "// from the vocabulary and platform/tqg/ticketkeys.tsv; do not edit.",
        "#pragma once",
        "",
        "namespace quorvane_driver {",
        "namespace psd {",
    ]
    for item, _, _, _, _, _ in table:
        out.append(f"namespace {identifier(item)} {{")
        out.append(f"inline constexpr const wchar_t* itemname = {wide(item)};")
        for value in choices[item]:
            out.append(f"inline constexpr const wchar_t* {identifier(value)} = {wide(value)};")
        out.append("}")
    out += ["} // namespace psd", "namespace tqg {"]
    for item, key, values, _, _, _ in table:
        converted = dict(pair.split("=", 1) for pair in values.split())
        out.append(f"namespace {identifier(item)} {{")
        out.append(f"inline constexpr const wchar_t* itemname = {wide(key)};")
        for value in choices[item]:
            out.append(f"inline constexpr const wchar_t* {identifier(value)} = "
                       f"{wide(converted.get(value, value))};")
        out.append("}")
    out += ["} // namespace tqg", "} // namespace quorvane_driver", ""]
    with open(path, "w", encoding="utf-8") as header:
        header.write("\n".join(out))


def write_table(table, path):
    out = [
        "// Rows of the ticket key table, one per vocabulary item, in vocabulary order. Generated from",
        "// the vocabulary and platform/tqg/ticketkeys.tsv; do not edit.",
    ]
    for item, key, values, mask, home, home_values in table:
        out.append(f"{{{c_text(item)}, {c_text(key)}, {c_text(values)}, {c_text(mask)}, "
                   f"{c_text(home)}, {c_text(home_values)}}},")
    out.append("")
    with open(path, "w", encoding="utf-8") as source:
        source.write("\n".join(out))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("vocabulary")
    parser.add_argument("table")
    parser.add_argument("names_header")
    parser.add_argument("table_rows")
    args = parser.parse_args()
    table, choices = build(args.vocabulary, args.table)
    write_names(table, choices, args.names_header)
    write_table(table, args.table_rows)


if __name__ == "__main__":
    main()
