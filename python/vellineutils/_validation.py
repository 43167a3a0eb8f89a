"""Checking values against field types."""

import array
from ctypes import byref, c_int, c_size_t
from typing import Any, List, NamedTuple, Sequence, Tuple, Union

from ._config import FieldType, dictionary
from . import _native
from ._native import lib
from ._support import (INT32, Text, call, integer, quiet_unless_asked, raise_deferred, text,
                       text_result)

FieldOrType = Union[FieldType, int, str, bytes, bytearray, memoryview]


class Verdict(NamedTuple):
    """The verdict on a value: valid, the error code (0, 401, 402, 403 or
    408) and the explanation the library gave for a rejection."""
    valid: bool
    code: int
    explanation: str

    def __bool__(self) -> bool:
        return self.valid


VALID = Verdict(True, 0, "")
_calls = _native.per_value or lib
_code_narrow = _calls.vu_value_error_code
_code_wide = _calls.vu_value_error_code_w


def _type_number(field_or_type: object) -> int:
    if isinstance(field_or_type, (str, bytes, bytearray, memoryview)):
        return int(dictionary().type(field_or_type))
    if not hasattr(field_or_type, "__index__"):
        raise TypeError("field_or_type must be a FieldType, an int (a type number) or a field "
                        "name (str or bytes-like), not %s" % type(field_or_type).__name__)
    return integer(field_or_type, "field_or_type", INT32)


@quiet_unless_asked
def validate(value: Text, field_or_type: FieldOrType, *, log: bool = False) -> Verdict:
    """Checks `value` against a field type (a FieldType, or any type number
    of the C interface's int: the library accepts every text for one it does
    not know), or against the type the dictionary gives the named field (a
    field not held accepts any value).

    A str is checked as its characters (UTF-16 for the library), bytes-like
    as its bytes. The verdict is the same either way, but where a check
    counts a length (integer at most 12, price at most 11, date 11, time 5,
    time with seconds 8), a str counts UTF-16 units and bytes count bytes:
    a text with characters outside ASCII can then meet another rejection
    first, so "-2747\uff11\uff0f600" as an INTEGER is code 408 ("not a valid
    number", 10 units) and its UTF-8 bytes code 403 ("length is greater
    than", 14 bytes); a price, date or time gives the same code with
    another explanation. Every rejection has its explanation: the lines the library
    logs for it, word for word, joined by "\\n", given to this call
    whatever the log's throttle withholds and whichever thread asks. Since
    the verdict carries it, nothing is logged, unless `log` is true: then
    the library logs the rejection as it logs every one (through the
    "vellineutils" logger, throttled)."""
    # The common cases first, tested as cheaply as Python allows: this is
    # the call a client makes for every value it publishes.
    kind = type(field_or_type)
    number: int
    if kind is FieldType or (kind is int and -0x80000000 <= field_or_type <= 0x7FFFFFFF):  # type: ignore[operator]
        number = field_or_type  # type: ignore[assignment]
    else:
        number = _type_number(field_or_type)
    if type(value) is str:
        if value.isascii():
            data, function, length = value.encode(), _code_narrow, len(value)
        else:
            data = value.encode("utf-16-le", "surrogatepass")
            function, length = _code_wide, len(data) >> 1
    else:
        data, function = text(value, "value"), _code_narrow
        length = len(data)
    code = function(data, length, number)
    if code == 0:
        return VALID
    return _explained(data, length, number, function is _code_wide)


def _explained(data: bytes, length: int, number: int, wide: bool) -> Verdict:
    """The verdict on a rejected value with its explanation, which the
    library gives the caller itself, whatever its log's throttle withholds."""
    raise_deferred()
    function = lib.vu_is_valid_value_explained_w if wide else lib.vu_is_valid_value_explained
    valid, code = c_int(), c_int()
    explanation = text_result(function, data, length, number, byref(valid), byref(code))
    return Verdict(bool(valid.value), code.value, explanation)


def _columns(values: Sequence[Text], types: Union[FieldOrType, Sequence[FieldOrType]]
             ) -> Tuple[bytes, Any, Any]:
    """The values joined, their lengths and their type numbers, in the
    interpreter's own loops where every value is bytes and every type a
    number; else value by value, as validate() takes them."""
    if isinstance(types, (int, str, bytes, bytearray, memoryview)):
        types = [_type_number(types)] * len(values)
    if len(types) != len(values):
        raise ValueError("types must be one type or one for each value (%d values, %d types)"
                         % (len(values), len(types)))
    given: Any = values
    kinds: Any = types
    try:
        data = b"".join(given)
        numbers = array.array("i", kinds)
    except (TypeError, OverflowError):
        given = [text(value, "value") for value in values]
        data = b"".join(given)
        numbers = array.array("i", map(_type_number, types))
    return data, array.array("I", map(len, given)), numbers


@quiet_unless_asked
def validate_many(values: Sequence[Text], types: Union[FieldOrType, Sequence[FieldOrType]],
                  *, log: bool = False) -> List[Verdict]:
    """validate() of each value against its type (`types` holds one for each
    value, or is one for all), in one native call for all the valid values
    between two rejections, which runs without the interpreter's lock:
    threads validating at once run side by side. A str is checked as its
    UTF-8 bytes, as bytes are: unlike validate(), which counts a str's
    lengths in UTF-16 units, so the two can give a text with characters
    outside ASCII other codes and explanations (see validate()). Logs
    nothing unless `log` is true, as validate()."""
    data, lengths, numbers = _columns(values, types)
    count = len(lengths)
    verdicts: List[Verdict] = []
    index, code, start, offset = c_size_t(), c_int(), 0, 0
    base_lengths, base_types = lengths.buffer_info()[0], numbers.buffer_info()[0]
    while start < count:
        call(lib.vu_find_invalid_value, data[offset:] if offset else data,
             base_lengths + 4 * start, base_types + 4 * start, count - start,
             byref(index), byref(code))
        found = start + index.value
        verdicts.extend([VALID] * index.value)
        offset += sum(lengths[start:found])
        start = found
        if start < count:
            length = lengths[start]
            verdicts.append(_explained(data[offset:offset + length], length, numbers[start],
                                       False))
            offset += length
            start += 1
    return verdicts
