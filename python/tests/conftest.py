"""The package under test runs against the library named by
VELLINEUTILS_LIBRARY (or the installed one) and the shipped samples, copied
to a scratch directory: the market data directory is set once per process."""

import pathlib
import shutil

import pytest

import vellineutils

# From the repository's root, the library's source folder vellineutils/ would
# pass for the package.
if getattr(vellineutils, "__file__", None) is None:
    raise ImportError("the Python package vellineutils is not installed "
                      "(pip install ./python, or PYTHONPATH=python)")

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = REPOSITORY / "examples"


@pytest.fixture(scope="session")
def market_data(tmp_path_factory):
    directory = tmp_path_factory.mktemp("marketdata")
    for name in ("appendix_a", "appendix_p"):
        shutil.copy(EXAMPLES / "marketdata" / name, directory / name)
    vellineutils.setup(str(directory))
    return directory


@pytest.fixture
def dictionary(market_data):
    return vellineutils.dictionary()


class Clock:
    # Each test's clock starts past any time an earlier test's could reach,
    # so that no silence of the throttle carries over.
    start = 1_000_000

    def __init__(self):
        Clock.start += 10_000_000
        self.now = Clock.start

    def __call__(self):
        return self.now


@pytest.fixture
def clock():
    clock = Clock()
    vellineutils.set_calendar_clock(clock)
    yield clock
    vellineutils.set_calendar_clock(None)


@pytest.fixture
def fresh_throttle(clock):
    """A validation message throttle that lets the next 10 messages through:
    driven into its silence, then past it."""
    for _ in range(11):
        if not vellineutils.validate("x", vellineutils.FieldType.INTEGER).explanation:
            break
    clock.now += 61
    return clock


def read_hex(path):
    """The bytes of a sample in the tool's hex text: pairs of hex digits,
    '#' starting a comment."""
    digits = "".join(line.split("#", 1)[0] for line in path.read_text().splitlines())
    return bytes.fromhex(digits)
