import concurrent.futures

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
                                         "[101.25] is an invalid price - not a valid number.")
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
    assert [(index, result.decoded, [p.kind for p in result.problems])
            for index, result in checked.failed] == [
        (3, True, [ProblemKind.INVALID_VALUE]), (5, False, [ProblemKind.DECODE_ERROR])]
    # The last, cut short, has no value to judge: the decoder gives none.
    assert vellineutils.check_many(good * 100) == (100, []) and vellineutils.check_many(b"") == (0, [])
