import concurrent.futures
import os
import subprocess
import sys
import textwrap

import pytest

import vellineutils
from vellineutils import CheckResult, Checker, ClosedError, Problem, ProblemKind

from conftest import EXAMPLES, read_hex


def test_check_gives_the_eight_problems_velline_check_finds(market_data):
    result = vellineutils.check(read_hex(EXAMPLES / "inserts" / "bad.hex"))
    assert result.decoded and not result
    assert [(p.id, p.kind, p.code) for p in result.problems] == [
        ("9999", ProblemKind.NOT_IN_DICTIONARY, None),
        ("BID", ProblemKind.INVALID_VALUE, 408), ("TRADE_DATE", ProblemKind.INVALID_VALUE, 402),
        ("QUOTE_TIME", ProblemKind.INVALID_VALUE, 401), ("SHORT_NAME", ProblemKind.TOO_LONG, None),
        ("STATUS_TEXT", ProblemKind.NOT_PARTIAL, None), ("ROW64_3", ProblemKind.SANITIZER, None),
        ("ROW64_6", ProblemKind.TOO_LONG, None)]
    assert result.problems[1] == Problem(2, "BID", 22, "BID", ProblemKind.INVALID_VALUE, 408,
                                         "the value [101.25] is invalid for PRICE",
                                         "[101.25] is an invalid price - not a valid number.",
                                         24)
    assert result.problems[0].fid is None and result.problems[0].name is None


@pytest.mark.parametrize("message, decoded, kinds", [
    (b"\x1dQ\x1e22\x1f101 1/4\x1c", True, []),
    (b"\x1dQ\x1e22\x1f101.25\x1eZZZ\x1fx\x1c", True,
     [ProblemKind.INVALID_VALUE, ProblemKind.NOT_IN_DICTIONARY]),
    (b"\x1dQ\x1e22\x1f1\x1e\x1e\x1c", False, [ProblemKind.DECODE_ERROR]),
])
def test_check_results(market_data, message, decoded, kinds):
    result = vellineutils.check(message)
    assert (result.decoded, [p.kind for p in result.problems]) == (decoded, kinds)
    assert bool(result) == (decoded and not kinds)


def test_texts_and_explanations_escape_a_backslash_and_a_byte_alike(market_data):
    # A value of the four bytes \x41 and one of the byte 0x01 read apart.
    problems = [vellineutils.check(b"\x1dQ\x1e22\x1f%s\x1c" % value).problems[0]
                for value in (b"B\\x41", b"B\x01")]
    assert [(p.text, p.explanation) for p in problems] == [
        ("the value [B\\\\x41] is invalid for PRICE",
         "[B\\\\x41] is an invalid price - not a valid number."),
        ("the value [B\\x01] is invalid for PRICE",
         "[B\\x01] is an invalid price - not a valid number.")]


def test_fields_are_checked_before_they_are_encoded(market_data):
    with Checker() as checker:
        result = checker.check_fields("PAGE.X", [("BID", "101 1/4"), ("ROW64_3", [(1, "lower")]),
                                                 ("LAST", [])])
    assert [p.kind for p in result.problems] == [ProblemKind.SANITIZER, ProblemKind.NOT_PARTIAL]


def test_every_thread_checks_with_its_own_checker(market_data):
    bad = b"\x1dQ\x1e22\x1f%d.5\x1c"
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda n: vellineutils.check(bad % n), range(200)))
    assert [r.problems[0].explanation for r in results] == [
        "[%d.5] is an invalid price - not a valid number." % n for n in range(200)]


def test_a_checker_of_a_destroyed_dictionary_raises(market_data):
    checker = Checker()
    vellineutils.destroy_dictionary()
    with pytest.raises(ClosedError):
        checker.check(b"\x1dQ\x1e22\x1f1\x1c")
    assert vellineutils.check(b"\x1dQ\x1e22\x1f1\x1c") == CheckResult(True, [])


def test_a_stream_is_checked_at_once_and_its_failures_named(market_data):
    good, bad = b"\x1dQ\x1e22\x1f101 1/4\x1c", b"\x1dQ\x1e22\x1f101.25\x1c"
    stream = good * 3 + bad + good + b"\x1dQ\x1e22\x1f1\x1e\x1e\x1c" + good + b"\x1dQ\x1e22\x1fx"
    checked = vellineutils.check_many(stream)
    assert checked.messages == 8 and not checked
    assert [(index, result.decoded, [(p.kind, p.offset) for p in result.problems])
            for index, result in checked.failed] == [
        (3, True, [(ProblemKind.INVALID_VALUE, 3 * len(good) + 6)]),
        (5, False, [(ProblemKind.DECODE_ERROR, 4 * len(good) + len(bad) + 8)]),
        (7, True, [(ProblemKind.TRUNCATED, 5 * len(good) + len(bad) + 10)])]
    assert vellineutils.check_many(good * 100) == (100, []) and vellineutils.check_many(b"") == (0, [])


LOST_FS = "1d51554f54452e411e32321f3120312f341e34321f48414c541d51554f54452e421e33301f323530301c"


@pytest.mark.parametrize("hex_text, decoded, problem", [
    (LOST_FS, True,
     Problem(0, "", None, None, ProblemKind.MESSAGE_START, None,
             "a message start (GS) at byte 25 where a field was expected: the message before it "
             "may have lost its FS", "", 25)),
    ("1d51554f54452e411e32321f31303120312f341e32351f3130", True,
     Problem(0, "", None, None, ProblemKind.TRUNCATED, None,
             "truncated: the input ends before the message's FS", "", 0)),
    ("1d511e32321f4c4541441b5b3560581c", True,
     Problem(1, "22", 22, "BID", ProblemKind.UNDECODABLE_PARTIAL, None,
             "a partial update with data before its first position: the decoder drops the field",
             "", 6)),
    ("1d51554f54452e581e32321f311e1e32351f321c", False,
     Problem(2, "", None, None, ProblemKind.DECODE_ERROR, None,
             "decode error in the identifier at byte 14", "RS in the identifier", 14)),
])
def test_broken_bytes_are_problems_at_their_byte(market_data, hex_text, decoded, problem):
    message = bytes.fromhex(hex_text)
    assert vellineutils.check(message) == CheckResult(decoded, [problem])
    # In a stream, offsets and the bytes named in texts count from its start.
    good = b"\x1dQ\x1e22\x1f1\x1c"
    checked = vellineutils.check_many(good + message)
    moved = problem._replace(offset=len(good) + problem.offset, text=problem.text.replace(
        "byte %d" % problem.offset, "byte %d" % (len(good) + problem.offset)))
    assert not checked and checked.failed == [(1, CheckResult(decoded, [moved]))]


def test_fields_given_have_no_offset(market_data):
    result = vellineutils.Checker().check_fields("P", [("9999", "x")])
    assert [(p.kind, p.offset) for p in result.problems] == [(ProblemKind.NOT_IN_DICTIONARY, None)]


def test_an_insert_of_many_problems_keeps_the_first_and_counts_the_rest(market_data):
    message = b"\x1dQ" + b"\x1e9999\x1fx" * (vellineutils.MOST_KEPT_PROBLEMS + 5) + b"\x1c"
    result = vellineutils.check(message)
    assert len(result.problems) == vellineutils.MOST_KEPT_PROBLEMS and result.not_kept == 5
    assert not result and result.problems[-1].offset == 2 + 7 * 999 + 6
    assert vellineutils.check(b"\x1dQ\x1e22\x1f1\x1c") == CheckResult(True, [], 0)


# One message of 4,000,000 problems, checked in a process of its own: through
# the package, and through the C interface directly.
PEAK_PROGRAM = textwrap.dedent("""
    import ctypes, resource, sys
    import vellineutils
    from vellineutils import _native
    vellineutils.setup(sys.argv[1])
    message = b"\\x1dQ" + b"\\x1eX\\x1f" * 4000000 + b"\\x1c"
    if sys.argv[2] == "python":
        result = vellineutils.check(message)
        found = len(result.problems) + result.not_kept
    else:
        lib, checker, parser = _native.lib, ctypes.c_void_p(), ctypes.c_void_p()
        error, decoded = _native.Error(), ctypes.c_int()
        assert lib.vu_checker_create(ctypes.byref(checker), ctypes.byref(error)) == 0
        assert lib.vu_parser_create(0x9B, 0x1B, ord("["), ord("`"), ord("b"),
                                    ctypes.byref(parser), ctypes.byref(error)) == 0
        assert lib.vu_check_insert(checker, parser, message, len(message),
                                   ctypes.byref(decoded), ctypes.byref(error)) == 0
        found = lib.vu_check_problems_found(checker)
    print(found, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
""")


@pytest.mark.skipif(sys.platform == "win32", reason="peak memory read through resource")
@pytest.mark.parametrize("face", ["python", "c"])
def test_four_million_problems_stay_under_100_mb(market_data, face):
    result = subprocess.run([sys.executable, "-c", PEAK_PROGRAM, str(market_data), face],
                            capture_output=True, text=True, env=dict(os.environ), check=True)
    found, peak_mb = map(int, result.stdout.split())
    assert found == 4000000 and peak_mb < 100
