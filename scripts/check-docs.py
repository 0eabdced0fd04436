#!/usr/bin/env python3
"""Checks the project's Markdown pages (README.md, CHANGELOG.md, docs/*.md).

- Every relative link and image leads to a file or folder of the repository,
  and a link with an #anchor to a heading of its page, named as GitHub names
  headings (lower case, punctuation dropped, spaces as hyphens, a repeated
  heading numbered -1, -2, ...).
- No command in a code block or code span begins with sudo: a root user
  without sudo copies them too. The pages say "as root, or with sudo".
- A code block announced by <!-- debian-depends: PACKAGE --> agrees with the
  Depends that cmake/Packaging.cmake gives that Debian package: a
  "Depends: ..." block names exactly those packages, an "apt-get install"
  block at least those. Every package with such a list has one.

    scripts/check-docs.py [ROOT]     # default: the repository holding this script

Prints one line per fault, "FILE:LINE: what", and exits 1 if there is any.
"""

import os
import re
import sys
import unicodedata
import urllib.parse

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
ATX = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
HTML_ID = re.compile(r"<a\s[^>]*(?:name|id)\s*=\s*\"([^\"]+)\"", re.IGNORECASE)
INLINE_LINK = re.compile(r"\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEF = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
DEPENDS_MARK = re.compile(r"<!--\s*debian-depends:\s*(\S+)\s*-->")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
LINE_ANCHOR = re.compile(r"^L\d+(-L\d+)?$")


def slug(text):
    """The anchor GitHub gives a heading whose text is TEXT."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # links and images: their text
    text = re.sub(r"<[^>]+>", "", text)                       # inline HTML
    text = text.replace("`", "").lower()
    kept = []
    for c in text:
        category = unicodedata.category(c)
        if c == " ":
            kept.append("-")
        elif c == "-" or category[0] in "LMN" or category == "Pc":
            kept.append(c)
    return "".join(kept)


class Page:
    """A Markdown page read once: its lines outside code, its code, its anchors."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            self.lines = f.read().split("\n")
        self.prose = []   # (line number, text) outside fenced code
        self.blocks = []  # (line number of the fence, [lines]) of fenced code
        self.anchors = set()
        counts = {}

        def add_heading(text):
            base = slug(text.strip())
            n = counts.get(base, 0)
            counts[base] = n + 1
            self.anchors.add(base if n == 0 else f"{base}-{n}")

        fence = None
        previous = ""
        for number, line in enumerate(self.lines, 1):
            if fence:
                if re.match(r"^ {0,3}" + re.escape(fence[0]) + "{" + str(len(fence)) + r",}\s*$", line):
                    fence = None
                else:
                    self.blocks[-1][1].append(line)
                previous = ""
                continue
            m = FENCE.match(line)
            if m:
                fence = m.group(1)
                self.blocks.append((number, []))
                previous = ""
                continue
            self.prose.append((number, line))
            m = ATX.match(line)
            if m:
                add_heading(m.group(2) or "")
            elif SETEXT.match(line) and previous.strip() and not previous.lstrip().startswith(("|", "-", "*", ">")):
                add_heading(previous)
            for anchor in HTML_ID.findall(line):
                self.anchors.add(anchor)
            previous = line


class Checker:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.faults = []
        self.pages = {}

    def fault(self, path, line, what):
        self.faults.append(f"{os.path.relpath(path, self.root)}:{line}: {what}")

    def page(self, path):
        if path not in self.pages:
            self.pages[path] = Page(path)
        return self.pages[path]

    def documents(self):
        found = []
        for name in ("README.md", "CHANGELOG.md"):
            path = os.path.join(self.root, name)
            if os.path.isfile(path):
                found.append(path)
        docs = os.path.join(self.root, "docs")
        if os.path.isdir(docs):
            found += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
        return found

    # --- links
    def check_links(self, page):
        for number, line in page.prose:
            text = CODE_SPAN.sub("", line)
            targets = INLINE_LINK.findall(text)
            m = REFERENCE_DEF.match(text)
            if m:
                targets.append(m.group(1))
            for target in targets:
                self.check_link(page, number, target)

    def check_link(self, page, number, target):
        if not target or SCHEME.match(target) or target.startswith("//"):
            return  # a web address, mail, or an empty link: not ours to check
        path_part, _, anchor = target.partition("#")
        path_part = urllib.parse.unquote(path_part)
        anchor = urllib.parse.unquote(anchor)
        if path_part:
            base = self.root if path_part.startswith("/") else os.path.dirname(page.path)
            resolved = os.path.realpath(os.path.join(base, path_part.lstrip("/")))
            if resolved != self.root and not resolved.startswith(self.root + os.sep):
                self.fault(page.path, number, f"link leaves the repository: {target}")
                return
            if not os.path.exists(resolved):
                self.fault(page.path, number, f"no such file: {target}")
                return
        else:
            resolved = page.path
        if not anchor:
            return
        if resolved.endswith(".md") and os.path.isfile(resolved):
            if anchor not in self.page(resolved).anchors:
                self.fault(page.path, number, f"no heading for the anchor: {target}")
        elif not LINE_ANCHOR.match(anchor):
            self.fault(page.path, number, f"an anchor into a page that is not Markdown: {target}")

    # --- commands
    def check_commands(self, page):
        for start, block in page.blocks:
            for offset, line in enumerate(block, 1):
                if re.match(r"^\s*(?:[$#]\s+)?sudo\s", line):
                    self.fault(page.path, start + offset,
                               "a command begins with sudo; say \"as root, or with sudo\" instead")
        for number, line in page.prose:
            for _, span in CODE_SPAN.findall(line):
                if re.match(r"^\s*sudo\s", span):
                    self.fault(page.path, number,
                               "a command begins with sudo; say \"as root, or with sudo\" instead")

    # --- Debian dependencies
    def debian_depends(self):
        """{package name: set of the packages its Depends names} from the packaging file."""
        path = os.path.join(self.root, "cmake", "Packaging.cmake")
        if not os.path.isfile(path):
            return {}
        with open(path, encoding="utf-8") as f:
            text = f.read()
        names = dict(re.findall(r"CPACK_DEBIAN_(\w+)_PACKAGE_NAME\s+\"?([\w.+-]+)\"?", text))
        result = {}
        for component, value in re.findall(r"CPACK_DEBIAN_(\w+)_PACKAGE_DEPENDS\s+\"([^\"]*)\"", text):
            if component in names:
                result[names[component]] = package_set(value)
        return result

    def check_depends(self, pages):
        depends = self.debian_depends()
        marked = set()
        for page in pages:
            block_at = {start: block for start, block in page.blocks}
            for number, line in page.prose:
                m = DEPENDS_MARK.search(CODE_SPAN.sub("", line))
                if not m:
                    continue
                package = m.group(1)
                if package not in depends:
                    self.fault(page.path, number,
                               f"cmake/Packaging.cmake gives {package} no Depends list")
                    continue
                block = next((block_at[n] for n in range(number + 1, number + 3) if n in block_at), None)
                if block is None:
                    self.fault(page.path, number, "no code block follows the debian-depends mark")
                    continue
                marked.add(package)
                self.compare_depends(page, number, package, depends[package], " ".join(block))
        for package in sorted(set(depends) - marked):
            self.fault(os.path.join(self.root, "README.md"), 1,
                       f"no page shows the Depends of {package} (<!-- debian-depends: {package} -->)")

    def compare_depends(self, page, number, package, wanted, block):
        m = re.search(r"Depends:\s*(.*)", block)
        if m:
            shown = package_set(m.group(1))
            if shown != wanted:
                self.fault(page.path, number, f"the Depends of {package} differ from cmake/Packaging.cmake: "
                           f"missing {sorted(wanted - shown)}, extra {sorted(shown - wanted)}")
            return
        m = re.search(r"apt-get\s+install\s+(.*)", block)
        if not m:
            self.fault(page.path, number, "the block after the debian-depends mark names no Depends "
                       "and runs no apt-get install")
            return
        shown = {w for w in m.group(1).split() if not w.startswith("-")}
        if not wanted <= shown:
            self.fault(page.path, number, f"the command installs less than {package} depends on: "
                       f"missing {sorted(wanted - shown)}")

    def run(self):
        pages = [self.page(p) for p in self.documents()]
        for page in pages:
            self.check_links(page)
            self.check_commands(page)
        self.check_depends(pages)
        return self.faults


def package_set(field):
    """The package names of a Debian relationship field, without versions."""
    names = set()
    for entry in field.split(","):
        for alternative in entry.split("|"):
            name = re.sub(r"\(.*?\)|\[.*?\]", "", alternative).strip()
            if name:
                names.add(name)
    return names


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    checker = Checker(root)
    faults = checker.run()
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"-- {len(checker.pages)} pages: links, anchors, commands and package lists agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
