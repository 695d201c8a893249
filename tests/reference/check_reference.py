#!/usr/bin/env python3
"""Checks that the API reference has a page for every public name.

Doxygen's own warnings miss whole kinds of names: a free function, constant or
enum of a header without a \\file block is left out of the reference without
a word, and so is everything of a namespace without a comment. This check
asks the headers themselves instead. It installs the build tree, runs Doxygen
once more over every header the package installs (whatever its folder, also
one added after this script was written) with every name extracted, and
compares the names found there with those of the reference the `docs` target
made (its XML, beside the HTML). A name in the installed headers that the
reference leaves out fails the check, with its header, line and what to add.

    check_reference.py BUILD

BUILD is a configured build tree whose `docs` target has been built.
Private members and namespace detail are not public names; nor are the names
of a header ending in _p.h, which is not installed.
"""
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

HOW = {
    "file": "a \\file block at its top: `/// \\file` and a line saying what the header holds",
    "namespace": "a `///` comment before one `namespace X {` (once, in any header)",
    "member": "a `///` line before it, or `///<` after it on its line",
}


documented_files = set()  # headers with a \file block, as names() finds them


def names(xml_dir):
    """Every entity of a Doxygen XML tree: a dict from a key (kind,
    qualified name, argument string) to (header, line)."""
    found = {}

    def note(key, location):
        header = os.path.basename(location.get("file", "?")) if location is not None else "?"
        found.setdefault(key, (header, location.get("line", "?") if location is not None else "?"))

    index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
    trees = {}
    for compound in index.findall("compound"):
        if compound.get("kind") not in ("dir", "page", "example", "group"):
            trees[compound.get("refid")] = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml")).getroot()
    # A class nested in a private section is no public name, nor is
    # anything inside it.
    hidden = set()
    pending = [inner.get("refid") for tree in trees.values() for inner in tree.iter("innerclass")
               if inner.get("prot") == "private"]
    while pending:
        refid = pending.pop()
        if refid in hidden or refid not in trees:
            continue
        hidden.add(refid)
        pending.extend(inner.get("refid") for inner in trees[refid].iter("innerclass"))
    for compound in index.findall("compound"):
        kind = compound.get("kind")
        if compound.get("refid") not in trees or compound.get("refid") in hidden:
            continue
        tree = trees[compound.get("refid")]
        for definition in tree.findall("compounddef"):
            name = definition.findtext("compoundname")
            if kind == "file":
                note(("file", name, ""), definition.find("location"))
                described = "".join(definition.find("briefdescription").itertext()).strip()
                described += "".join(definition.find("detaileddescription").itertext()).strip()
                if described:
                    documented_files.add(name)
            else:
                note((kind, name, ""), definition.find("location"))
            for section in definition.findall("sectiondef"):
                for member in section.findall("memberdef"):
                    if member.get("prot") == "private":
                        continue
                    member_kind = member.get("kind")
                    # A deleted function is no name a program can use.
                    if (member.findtext("argsstring") or "").replace(" ", "").endswith("=delete"):
                        continue
                    # A file lists again what its namespaces declare; only
                    # what lies outside every namespace (macros) is its own.
                    if kind == "file" and member_kind != "define":
                        continue
                    qualified = name + "::" + member.findtext("name") if kind != "file" else member.findtext("name")
                    args = member.findtext("argsstring") or ""
                    note((member_kind, qualified, args), member.find("location"))
                    for value in member.findall("enumvalue"):
                        scope = qualified.rsplit("::", 1)[0] if "::" in qualified else ""
                        value_name = (scope + "::" if scope else "") + value.findtext("name")
                        note(("enumvalue", value_name, ""), member.find("location"))
    return found


def pages(tag_file):
    """Every entity that has a page or an entry in the reference, from the tag
    file the docs target writes beside it: the same keys as names()."""
    found = set()
    for compound in ET.parse(tag_file).getroot().findall("compound"):
        kind = compound.get("kind")
        if kind in ("dir", "page", "example", "group"):
            continue
        name = compound.findtext("name")
        found.add((kind, name, ""))
        for member in compound.findall("member"):
            # The tag file and the XML name some kinds differently.
            member_kind = {"enumeration": "enum"}.get(member.get("kind"), member.get("kind"))
            if kind == "file" and member_kind != "define":
                continue
            if kind == "file":
                qualified = member.findtext("name")
            elif member_kind == "enumvalue":
                qualified = (name + "::" if kind != "file" else "") + member.findtext("name")
            else:
                qualified = name + "::" + member.findtext("name")
            found.add((member_kind, qualified, normal(member.findtext("arglist") or "")))
            # The values of a scoped enum (enum class) are listed inside it.
            for value in member.findall("enumvalue"):
                found.add(("enumvalue", (name + "::" if kind != "file" else "") + value.text, ""))
    return found


def normal(args):
    return "".join(args.split())


def undocumented_values(xml_dir):
    """Enum values of the reference that carry no description of their own:
    the reference lists them, but says nothing of what they mean."""
    bare = {}
    index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
    for compound in index.findall("compound"):
        if compound.get("kind") in ("file", "dir", "page"):
            continue
        tree = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml")).getroot()
        for member in tree.iter("memberdef"):
            if member.get("kind") != "enum" or member.get("prot") == "private":
                continue
            for value in member.findall("enumvalue"):
                text = "".join(value.find("briefdescription").itertext()).strip()
                text += "".join(value.find("detaileddescription").itertext()).strip()
                if not text:
                    location = member.find("location")
                    scope = tree.find("compounddef").findtext("compoundname")
                    bare[("enumvalue", scope + "::" + value.findtext("name"), "")] = (
                        os.path.basename(location.get("file")), location.get("line"))
    return bare


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    reference_xml = os.path.join(build, "docs", "xml")
    if not os.path.isfile(os.path.join(reference_xml, "index.xml")):
        sys.exit("reference check: no %s; build the docs target first" % reference_xml)

    work = os.path.join(build, "reference-check")
    shutil.rmtree(work, ignore_errors=True)
    stage = os.path.join(work, "stage")
    subprocess.run(["cmake", "--install", build, "--prefix", stage], check=True, stdout=subprocess.DEVNULL)
    include = os.path.join(stage, "include")

    # The reference's own settings, with every name of every installed header
    # extracted and only XML written.
    with open(os.path.join(work, "Doxyfile"), "w") as config:
        config.write("@INCLUDE = %s\n" % os.path.join(build, "Doxyfile"))
        config.write("INPUT = %s\nRECURSIVE = YES\nFILE_PATTERNS = *.h *.hpp\n" % include)
        config.write("EXCLUDE_PATTERNS =\nSTRIP_FROM_PATH = %s\n" % include)
        config.write("OUTPUT_DIRECTORY = %s\nGENERATE_HTML = NO\nGENERATE_XML = YES\n" % work)
        config.write("EXTRACT_ALL = YES\nWARN_IF_UNDOCUMENTED = NO\nWARN_AS_ERROR = NO\n")
        config.write("WARN_LOGFILE = %s\nQUIET = YES\n" % os.path.join(work, "warnings.log"))
        config.write("USE_MDFILE_AS_MAINPAGE =\nINPUT_FILTER =\nGENERATE_TAGFILE =\n")
    subprocess.run(["doxygen", os.path.join(work, "Doxyfile")], check=True, cwd=work)

    public = names(os.path.join(work, "xml"))
    reference = pages(os.path.join(build, "docs", "tuk.tag"))
    # An anonymous enum is numbered (@0, @1, ...) in the order Doxygen meets
    # it, which differs between the two runs; its values are checked instead.
    missing = {key: where for key, where in public.items()
               if (key[0], key[1], normal(key[2])) not in reference and "@" not in key[1]}
    missing.update(undocumented_values(reference_xml))

    # Headers whose reference is being rewritten with them on another line of
    # work; what they lack is shown, and fails nothing, until they leave the
    # list.
    waived = set()
    pending_list = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pending.txt")
    if os.path.isfile(pending_list):
        with open(pending_list) as f:
            waived = set(line.split("#")[0].strip() for line in f) - {""}
    waived_missing = {key: where for key, where in missing.items() if where[0] in waived}
    for key in waived_missing:
        del missing[key]
    if waived_missing:
        print("  not yet required (tests/reference/pending.txt): %d names of %s" %
              (len(waived_missing), ", ".join(sorted(set(where[0] for where in waived_missing.values())))))

    installed = sorted(set(where[0] for where in public.values()))
    if not missing:
        print("  every public name of %d installed headers has a page (%d names)" % (len(installed), len(public)))
        return 0

    # A header with a \file block whose file page is missing lies outside
    # the reference's input altogether.
    outside = set(name for kind, name, args in missing if kind == "file" and name in documented_files)
    print("The API reference has no page for these public names of the installed headers:", file=sys.stderr)
    for (kind, name, args), (header, line) in sorted(missing.items(), key=lambda item: (item[1][0], int(item[1][1]) if item[1][1].isdigit() else 0)):
        if header in outside:
            what = ("its header to the reference's input: the docs target reads only TUK_DOCS_INPUT "
                    "(CMakeLists.txt), add the header's folder there")
        elif kind == "file":
            what = HOW["file"]
        elif kind == "namespace":
            what = HOW["namespace"]
        elif kind == "enumvalue":
            what = "`///<` after the value, saying what it means"
        else:
            what = HOW["member"]
        print("  %s:%s: %s %s%s -- add %s" % (header, line, kind, name, args, what), file=sys.stderr)
    print("A namespace-level name (function, constant, enum, typedef) is left out of the reference, without a\n"
          "Doxygen warning, while its header has no \\file block; a header outside the docs target's INPUT\n"
          "(CMakeLists.txt, TUK_DOCS_INPUT) is left out whole.", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
