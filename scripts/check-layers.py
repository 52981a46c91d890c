#!/usr/bin/env python3
"""Fails when a file under src/ includes a header from a folder its layer may not use.

The folders form one order, lowest first; a folder sees only the ones it
builds on, never a folder above it or beside it:

    platform <- console, totp <- vault <- access, aegis <- screens <- main.cpp
"""
import pathlib
import re
import sys

MAY_USE = {
    "platform": set(),
    "console": {"platform"},
    "totp": {"platform"},
    "vault": {"platform", "totp"},
    "access": {"platform", "console", "totp", "vault"},
    "aegis": {"platform", "console", "totp", "vault"},
    "screens": {"platform", "console", "totp", "vault", "access", "aegis"},
    "main.cpp": {"platform", "console", "totp", "vault", "access", "aegis", "screens"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        if layer not in MAY_USE:
            faults.append(f"{path.relative_to(src)}: folder {layer}/ has no place in the layer order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")[0]
            if target != layer and target not in MAY_USE[layer]:
                faults.append(f"{path.relative_to(src)}:{number}: {layer} may not include {match.group(1)}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
