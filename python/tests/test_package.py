"""The package as Python users expect it: its version checked against the
library's, its exports, type hints that mypy accepts, and repr and len."""

import inspect
import pathlib
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

import vellineutils
from vellineutils import _native


def test_version_is_the_library_version_and_a_mismatch_is_refused():
    assert vellineutils.__version__ == _native.lib.vu_version().decode()
    with pytest.raises(ImportError, match="9.9.9"):
        _native.check_version(_native.lib, "9.9.9")


class FakeLibrary:
    """A library that tells a version, or (number None) has no numeric one."""
    _name = "libfake.so"

    def __init__(self, number):
        self.vu_version = lambda: b"x.y.z"
        if number is not None:
            self.vu_version_number = lambda: number


@pytest.mark.parametrize("number, accepted", [
    (1002000, True), (1002007, True), (1005000, True),
    (1001009, False), (2002000, False), (2000, False), (None, False)])
def test_a_library_of_the_same_major_and_a_later_minor_is_accepted(number, accepted):
    if accepted:
        _native.check_version(FakeLibrary(number), "1.2.0")
        return
    with pytest.raises(ImportError, match=r"needs a library 1\.x of version 1\.2 or later"):
        _native.check_version(FakeLibrary(number), "1.2.0")


def test_the_module_exports_its_interface_only():
    public = {name for name in vars(vellineutils) if not name.startswith("_")}
    assert set(vellineutils.__all__) == public | {"__version__"}
    assert len(vellineutils.__all__) == len(set(vellineutils.__all__))


def test_every_public_class_has_its_docstring_and_the_module_names_it():
    classes = [name for name in vellineutils.__all__
               if inspect.isclass(getattr(vellineutils, name))]
    named = set(re.findall(r"\b[A-Z]\w+\b", vellineutils.__doc__))
    assert [name for name in classes if name not in named] == []
    assert [name for name in classes if not vars(getattr(vellineutils, name)).get("__doc__")] == []


def test_reprs_tell_what_an_object_is(dictionary):
    message, = vellineutils.decode(b"\x1dH\x1e1\x1fx\x1c")
    assert repr(vellineutils.Parser(use_two_byte_csi=False)).startswith(
        "Parser(one_byte_csi=0x9B, two_byte_csi=(0x1B, 0x5B),")
    assert "compression=False" in repr(vellineutils.Encoder(vellineutils.Parser(), False))
    assert repr(dictionary) == "<vellineutils.Dictionary of 52 fields>"
    assert repr(vellineutils.partial_list()) == "<vellineutils.PartialList of 15 fields>"
    assert len(vellineutils.partial_list()) == 15
    assert repr(message).startswith("Message(fields=[DecodedField(id='1', value=b'x'")
    assert repr(vellineutils.validate("1", 1)) == "Verdict(valid=True, code=0, explanation='')"
    assert repr(dictionary["BID"]).startswith("Field(name='BID'")


CLIENT = '''
import vellineutils
from vellineutils import FieldType, Verdict

def check(value: str) -> Verdict:
    return vellineutils.validate(value, FieldType.PRICE)

def fields(data: bytes) -> list[str]:
    with vellineutils.Decoder() as decoder:
        return [field.id for message in decoder.feed(data) for field in message.fields]

row: str = vellineutils.sanitize("ab")
changed: bool = vellineutils.sanitize(b"ab").changed
'''


def test_mypy_strict_accepts_the_package_and_a_typed_client(tmp_path):
    if shutil.which("mypy") is None and subprocess.run(
            [sys.executable, "-m", "mypy", "--version"], capture_output=True).returncode != 0:
        pytest.skip("mypy is not installed")
    package = pathlib.Path(vellineutils.__file__).parent
    assert (package / "py.typed").exists()
    client = tmp_path / "client.py"
    client.write_text(textwrap.dedent(CLIENT))
    bad = tmp_path / "bad.py"
    bad.write_text("import vellineutils\nvellineutils.validate(123, 1)\n")
    # An installed package is found where the interpreter finds it; a source
    # tree through MYPYPATH.
    env = {"PATH": ""} if "site-packages" in str(package) else {"MYPYPATH": str(package.parent)}
    command = [sys.executable, "-m", "mypy", "--strict", "--no-incremental",
               "--cache-dir", str(tmp_path / "cache")]
    run = lambda *paths: subprocess.run(command + list(paths), capture_output=True, text=True,
                                        env=env)
    result = run("-p", "vellineutils")
    assert result.returncode == 0, result.stdout
    result = run(str(client))
    assert result.returncode == 0, result.stdout
    assert run(str(bad)).returncode == 1
