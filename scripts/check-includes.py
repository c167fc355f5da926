#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers, lowest first: shared/base (text, errors, strings, streams:
plain C++), platform (the operating system, COM glue and the WebView2
declarations), then shared/config (INI, identifiers) and shared/pe (PE
images, resources, icons) beside each other, shared/package (the ZIP
package, its cipher and its place in the program file), shared/update (the
release manifest, the choice of an update and its checks), shared/edge (the
WebView2 control) beside shared/hosting (the host, which sees engines only
through its browser-engine interface), engines/webview2 (the WebView2
engine: the control behind that interface) and engines/webkitgtk (the
WebKitGTK engine behind the same interface), shared/bridge (which sees the
host, never an engine), then the program (runtime),
the packer (tools/pack) and the WebView2 stand-in (engines/standin, whose
engines sit above its object model and its loader above both). Tests and benchmarks may include anything. A folder may
include only its own headers and those of the layers it is allowed to see, so
no include runs the wrong way and no two folders include each other.
"""
import os
import re
import sys

BASE = ["shared/base", "platform"]
LOWER = BASE + ["shared/config", "shared/pe", "shared/package"]
ALLOWED = {
    "shared/base": ["shared/base"],
    "platform": BASE,
    "shared/config": BASE + ["shared/config"],
    "shared/pe": BASE + ["shared/pe"],
    "shared/package": BASE + ["shared/pe", "shared/package"],
    "shared/update": LOWER + ["shared/update"],
    "shared/edge": LOWER + ["shared/edge"],
    "shared/hosting": LOWER + ["shared/hosting"],
    "engines/webview2": LOWER + ["shared/edge", "shared/hosting", "engines/webview2"],
    "engines/webkitgtk": LOWER + ["shared/hosting", "engines/webkitgtk"],
    "shared/bridge": LOWER + ["shared/update", "shared/hosting", "shared/bridge"],
    "runtime": LOWER + ["shared/update", "shared/edge", "shared/hosting", "engines/webview2", "engines/webkitgtk", "shared/bridge",
                        "runtime"],
    "tools/pack": LOWER + ["shared/update", "tools/pack"],
    "engines/standin": BASE + ["engines/standin"],
    "engines/standin/scripted": BASE + ["engines/standin", "engines/standin/scripted"],
    "engines/standin/chromium": BASE + ["engines/standin", "engines/standin/chromium"],
    "engines/standin/loader": BASE + ["engines/standin", "engines/standin/scripted", "engines/standin/chromium",
                                      "engines/standin/loader"],
}
FREE = ("tests/", "bench/", "examples/", "build/", "packages/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def component(path):
    """The layer a file or header belongs to: the longest matching folder."""
    best = None
    for name in ALLOWED:
        if path == name or path.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    return best


def main(root):
    problems = []
    for folder, _, files in os.walk(root):
        relative_folder = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative_folder.startswith(FREE) or relative_folder.startswith("."):
            continue
        for name in files:
            if not name.endswith((".cpp", ".h", ".hpp", ".inc")):
                continue
            path = f"{relative_folder}/{name}" if relative_folder != "." else name
            own = component(path)
            if own is None:
                continue
            text = open(os.path.join(root, path), encoding="utf-8", errors="replace").read()
            for included in INCLUDE.findall(text):
                target = component(included)
                if target is None:
                    if os.path.exists(os.path.join(root, included)):
                        problems.append(f"{path}: includes {included}, which belongs to no layer")
                    continue
                if target not in ALLOWED[own]:
                    problems.append(f"{path} ({own}) includes {included} ({target}): a layer it may not see")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-includes: {len(problems)} include(s) run the wrong way")
        return 1
    print("check-includes: every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
