"""The Python example of doc/python.md, taken from the page itself, run on
the shipped samples: it must print exactly the output the page shows."""

import os
import pathlib
import subprocess
import sys

import vellineutils

from conftest import EXAMPLES, REPOSITORY


def readme_block(text, fence):
    """The first block opened by the line `fence`, and the text after it."""
    start = text.index("\n" + fence + "\n") + len(fence) + 2
    end = text.index("\n```\n", start) + 1
    return text[start:end], text[end:]


def test_readme_example_prints_what_the_readme_shows(tmp_path):
    page = "\n" + (REPOSITORY / "doc" / "python.md").read_text()
    section = page.split("\n# Python\n", 1)[1]
    code, rest = readme_block(section, "```python")
    expected, _ = readme_block(rest, "```text")
    script = tmp_path / "example.py"
    script.write_text(code)
    # The example imports the package under test, wherever it was found.
    package_parent = str(pathlib.Path(vellineutils.__file__).resolve().parents[1])
    path = os.pathsep.join(filter(None, [package_parent, os.environ.get("PYTHONPATH")]))
    result = subprocess.run([sys.executable, str(script), str(EXAMPLES / "marketdata")],
                            capture_output=True, text=True, check=True,
                            env=dict(os.environ, PYTHONPATH=path))
    assert result.stdout == expected
