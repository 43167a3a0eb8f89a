import concurrent.futures
import logging
import threading

import pytest

import vellineutils
from vellineutils import FieldType, Verdict


@pytest.mark.parametrize("value, field_or_type, valid, code", [
    ("12", FieldType.INTEGER, True, 0),
    ("12.5", FieldType.INTEGER, False, 408),
    ("1234567890123", FieldType.INTEGER, False, 403),
    ("102 3/4", FieldType.PRICE, True, 0),
    ("102 3/5", FieldType.PRICE, False, 408),
    ("31 FEB 2024", FieldType.DATE, False, 402),
    ("24:00", FieldType.TIME, False, 401),
    ("12:30:60", FieldType.TIME_SECONDS, False, 401),
    ("A", FieldType.ENUMERATED, False, 408),
    ("12.5.x", FieldType.ALPHANUMERIC, True, 0),
    ("12.5.x", 9, True, 0),
    ("", FieldType.INTEGER, True, 0),
    ("05 MAR 2024", "TRADE_DATE", True, 0),
    ("14:32:60", "QUOTE_TIME", False, 401),
    ("anything", "NO_SUCH_FIELD", True, 0),
])
@pytest.mark.parametrize("as_bytes", [False, True])
def test_verdicts_and_codes(market_data, fresh_throttle, value, field_or_type, valid, code,
                            as_bytes):
    verdict = vellineutils.validate(value.encode() if as_bytes else value, field_or_type)
    assert (verdict.valid, verdict.code, bool(verdict)) == (valid, code, valid)
    assert bool(verdict.explanation) == (not valid)


# Lengths count UTF-16 units in a str and bytes in bytes: the same verdict,
# but text outside ASCII may meet another rejection first.
@pytest.mark.parametrize("value, field_or_type, str_code, str_says, bytes_code, bytes_says", [
    ("-2747\uff11\uff0f600", FieldType.INTEGER, 408, "not a valid number",
     403, "length is greater than [12]"),
    ("1\u00bd\u00bd.25\u00bc\u00be", FieldType.PRICE, 408, "not a valid number",
     408, "length is greater than [11]"),
    ("\uff11\uff12:30", FieldType.TIME, 401, "hour must be an integer", 401, "length must be [5]"),
    ("01 JAN 202\uff14", FieldType.DATE, 402, "year must be an integer",
     402, "length must be [11]"),
    ("\uff11\uff12\uff13", FieldType.INTEGER, 408, "not a valid number", 408, "not a valid number"),
])
def test_str_and_bytes_differ_only_where_a_length_is_counted(
        market_data, fresh_throttle, value, field_or_type, str_code, str_says, bytes_code,
        bytes_says):
    as_str = vellineutils.validate(value, field_or_type)
    as_bytes = vellineutils.validate(value.encode(), field_or_type)
    in_many, = vellineutils.validate_many([value], field_or_type)
    assert (as_str.valid, as_str.code, str_says in as_str.explanation) == (False, str_code, True)
    assert (as_bytes.valid, as_bytes.code, bytes_says in as_bytes.explanation) == (
        False, bytes_code, True)
    assert in_many == as_bytes


def test_explanation_is_the_logged_line_and_wide_text_stays_whole(market_data, fresh_throttle):
    assert vellineutils.validate("12.5", FieldType.INTEGER) == Verdict(
        False, 408, "[12.5] is an invalid integer - contains decimal point.")
    # A character beyond 16 bits travels as a surrogate pair and is logged
    # as one character.
    verdict = vellineutils.validate("\U0001F600", FieldType.INTEGER)
    assert not verdict.valid and verdict.explanation.startswith("[\U0001F600]")
    # Its two units count two towards the length, as in the Windows DLL.
    assert vellineutils.validate("12345678901\U0001F600", FieldType.INTEGER) == Verdict(
        False, 403, "[12345678901\U0001F600] is an invalid integer - length is greater than [12].")


def test_every_rejection_is_explained_while_the_throttle_withholds_log_lines(
        market_data, fresh_throttle, caplog):
    caplog.set_level(logging.DEBUG, logger="vellineutils")
    verdicts = [vellineutils.validate("x%d" % i, FieldType.INTEGER, log=True) for i in range(12)]
    assert all(not v.valid and v.code == 408 for v in verdicts)
    assert [v.explanation for v in verdicts] == [
        "[x%d] is an invalid integer - not a valid number." % i for i in range(12)]
    assert [r.getMessage() for r in caplog.records if r.levelno == logging.ERROR] == [
        v.explanation for v in verdicts[:10]]
    assert len([r for r in caplog.records if r.levelno == logging.WARNING]) == 1


def test_verdicts_are_logged_only_when_asked(market_data, fresh_throttle, caplog):
    caplog.set_level(logging.DEBUG, logger="vellineutils")
    quiet = [vellineutils.validate("x", FieldType.INTEGER),
             vellineutils.validate("05 mar 2024", FieldType.DATE),  # and a debug notice
             vellineutils.validate("1", "BID"),  # the dictionary's first reading
             *vellineutils.validate_many(["12", "y", "z"], FieldType.INTEGER)]
    assert [v.code for v in quiet] == [408, 402, 0, 0, 408, 408]
    assert caplog.records == []
    vellineutils.validate("x", FieldType.INTEGER, log=True)
    vellineutils.validate_many(["12", "y", "z"], FieldType.INTEGER, log=True)
    assert [r.getMessage() for r in caplog.records] == [
        "[%s] is an invalid integer - not a valid number." % v for v in "xyz"]


def test_threads_validating_at_once_each_get_their_own_explanation(market_data, fresh_throttle):
    # Ten rejections fit in the throttle's burst; around them, valid values on
    # the same threads keep the package's sink coming and going.
    values = ["x%d" % i for i in range(10)]
    barrier = threading.Barrier(len(values))

    def churn():
        for _ in range(100):
            vellineutils.validate("12", FieldType.INTEGER)

    def validate(value):
        barrier.wait()
        churn()
        verdict = vellineutils.validate(value, FieldType.INTEGER)
        churn()
        return verdict

    with concurrent.futures.ThreadPoolExecutor(len(values)) as pool:
        verdicts = list(pool.map(validate, values))
    assert [v.explanation.split("]")[0] for v in verdicts] == ["[" + v for v in values]
