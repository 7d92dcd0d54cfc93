#!/usr/bin/env python3
"""Prints apt source lines (one-line format) for the source packages of the Debian release
the machine installs from: the same archives, suites and keys as its `deb` entries, as
`deb-src`. Empty when it has none for bookworm."""
import glob
import re

RELEASE = "bookworm"
lines = []


def add(options, uri, suite, components):
    if suite != RELEASE and not suite.startswith(RELEASE + "-"):
        return
    if suite.endswith("-security"):
        return  # sources of the release itself are what the web build needs
    opts = f"[{options}] " if options else ""
    line = f"deb-src {opts}{uri} {suite} {' '.join(components)}"
    if line not in lines:
        lines.append(line)


for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for raw in text.splitlines():
        m = re.match(r"^\s*deb\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s+(.*)$", raw.split("#")[0])
        if m:
            add(m.group(1), m.group(2), m.group(3), m.group(4).split())

for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for raw in stanza.splitlines():
            if raw.startswith("#") or ":" not in raw:
                continue
            key, value = raw.split(":", 1)
            fields[key.strip().lower()] = value.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes") == "no":
            continue
        options = f"signed-by={fields['signed-by']}" if "signed-by" in fields else ""
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                add(options, uri, suite, fields.get("components", "").split())

print("\n".join(lines))
