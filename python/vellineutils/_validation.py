"""Checking values against field types."""

import array
import itertools
import operator
from ctypes import byref, c_int, c_size_t
from typing import Iterable, List, NamedTuple, Tuple, Union

from ._config import FieldType, dictionary
from ._native import lib
from ._support import INT32, Text, call, integer, raise_deferred, sink, text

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
_TYPE_NUMBERS = {member: int(member) for member in FieldType}
_code_narrow = lib.vu_value_error_code
_code_wide = lib.vu_value_error_code_w


def _type_number(field_or_type: object) -> int:
    number = _TYPE_NUMBERS.get(field_or_type) if type(field_or_type) is FieldType else None
    if number is not None:
        return number
    if isinstance(field_or_type, (str, bytes, bytearray, memoryview)):
        return int(dictionary().type(field_or_type))
    return integer(field_or_type, "field_or_type", INT32)


def _rejected(code: int) -> Verdict:
    return Verdict(False, code, "")


def validate(value: Text, field_or_type: FieldOrType) -> Verdict:
    """Checks `value` against a field type (a FieldType, or any type number
    of the C interface's int: the library accepts every text for one it does
    not know), or against the type the dictionary gives the named field (a
    field not held accepts any value).

    A str is checked as its characters (UTF-16 for the library), bytes-like
    as its bytes. The explanation is the line the library logged for this
    call's rejection, empty when its message throttle withheld it; the line
    reaches the "vellineutils" logger too."""
    if type(value) is str:
        if value.isascii():
            data, function = value.encode("ascii"), _code_narrow
            length = len(data)
        else:
            data = value.encode("utf-16-le", "surrogatepass")
            function, length = _code_wide, len(data) // 2
    else:
        data, function = text(value, "value"), _code_narrow
        length = len(data)
    number = _type_number(field_or_type)
    lines = sink.start_capture()
    code = function(data, length, number)
    sink.stop_capture()
    if code == 0:
        return VALID
    raise_deferred()
    return Verdict(False, code, "\n".join(lines))


def validate_many(values: Iterable[Tuple[Text, FieldOrType]]) -> List[Verdict]:
    """validate() of each (value, field or type) pair, in one native call for
    all the valid values between two rejections: the work runs without the
    interpreter's lock, so threads validating at once run side by side. Text
    is checked as its UTF-8 bytes."""
    pairs = [(text(value, "value"), _type_number(kind)) for value, kind in values]
    data = b"".join([value for value, _ in pairs])
    lengths = array.array("I", [len(value) for value, _ in pairs])
    types = array.array("i", [kind for _, kind in pairs])
    verdicts: List[Verdict] = []
    index, code, start = c_size_t(), c_int(), 0
    offsets = list(itertools.accumulate(lengths, operator.add, initial=0))
    base_lengths, base_types = lengths.buffer_info()[0], types.buffer_info()[0]
    while start < len(pairs):
        lines = sink.start_capture()
        try:
            call(lib.vu_find_invalid_value, data[offsets[start]:], base_lengths + 4 * start,
                 base_types + 4 * start, len(pairs) - start, byref(index), byref(code))
        finally:
            sink.stop_capture()
        verdicts.extend([VALID] * index.value)
        start += index.value
        if start < len(pairs):
            verdicts.append(Verdict(False, code.value, "\n".join(lines)))
            start += 1
    return verdicts
