#!/usr/bin/env python3
"""cmake/python_wheel.py --out DIR --platform TAG LIBRARY...

Writes the wheel vellineutils-<version>-py3-none-<TAG>.whl into DIR: the
package python/vellineutils (its modules and py.typed) with the native
library files beside them, under the names given after a '=' (FILE=NAME) or
their own, and the metadata of python/pyproject.toml. A wheel is a zip file
with a .dist-info folder (PEP 427); this writes it with the standard library
alone, so that the build needs nothing that Debian's python3 lacks. The
package is pure Python over the C interface; only the library makes the wheel
belong to one platform.
"""

import argparse
import base64
import hashlib
import os
import re
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = os.path.join(HERE, "..", "python")


def project():
    """The [project] table of pyproject.toml: the few kinds of value it uses."""
    text = open(os.path.join(PYTHON, "pyproject.toml"), encoding="utf-8").read()
    table = text.split("[project]", 1)[1].split("\n[", 1)[0]
    values = {}
    for key, value in re.findall(r'^(\w[\w-]*) = (\[[^\]]*\]|\{[^}]*\}|"[^"]*")', table, re.M):
        if value.startswith("["):
            values[key] = re.findall(r'"([^"]*)"', value)
        elif value.startswith("{"):
            values[key] = re.search(r'"([^"]*)"', value).group(1)
        else:
            values[key] = value.strip('"')
    return values


def metadata(fields):
    lines = ["Metadata-Version: 2.1", "Name: " + fields["name"], "Version: " + fields["version"],
             "Summary: " + fields["description"], "License: " + fields["license"],
             "Requires-Python: " + fields["requires-python"]]
    lines += ["Classifier: " + classifier for classifier in fields.get("classifiers", [])]
    lines += ["Description-Content-Type: text/markdown", ""]
    readme = open(os.path.join(PYTHON, fields["readme"]), encoding="utf-8").read()
    return "\n".join(lines) + "\n" + readme


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1])
    parser.add_argument("--out", required=True)
    parser.add_argument("--platform", required=True, help="platform tag, as linux_x86_64")
    parser.add_argument("libraries", nargs="+", help="FILE or FILE=NAME")
    args = parser.parse_args()

    fields = project()
    stem = "%s-%s" % (fields["name"], fields["version"])
    info = stem + ".dist-info"
    package = os.path.join(PYTHON, "vellineutils")
    files = [("vellineutils/" + name, open(os.path.join(package, name), "rb").read())
             for name in sorted(os.listdir(package)) if name.endswith(".py") or name == "py.typed"]
    for library in args.libraries:
        path, _, name = library.partition("=")
        files.append(("vellineutils/" + (name or os.path.basename(path)), open(path, "rb").read()))
    files.append((info + "/METADATA", metadata(fields).encode()))
    files.append((info + "/WHEEL", ("Wheel-Version: 1.0\nGenerator: python_wheel.py\n"
                                    "Root-Is-Purelib: false\nTag: py3-none-%s\n"
                                    % args.platform).encode()))
    files.append((info + "/top_level.txt", b"vellineutils\n"))
    record = "\n".join([record_line(name, data) for name, data in files] +
                       [info + "/RECORD,,", ""])
    os.makedirs(args.out, exist_ok=True)
    wheel = os.path.join(args.out, "%s-py3-none-%s.whl" % (stem, args.platform))
    with zipfile.ZipFile(wheel + ".part", "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in files + [(info + "/RECORD", record.encode())]:
            entry = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            # Libraries keep their execute bit.
            entry.external_attr = (0o755 if "/lib" in name or name.endswith(".dll") else 0o644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data)
    os.replace(wheel + ".part", wheel)
    print(wheel)


if __name__ == "__main__":
    sys.exit(main())
