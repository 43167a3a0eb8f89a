"""Checking inserts before they are published, as velline check does."""

import enum
import threading
from ctypes import byref, c_int, c_size_t, c_void_p
from typing import Iterable, List, NamedTuple, Optional, Tuple

from . import _config, _native
from ._encode import FieldSpec, split_field
from ._errors import ClosedError
from ._feed import Parser, given_parser
from ._native import lib
from ._support import Handle, Text, address, call, piece_array, text, text_at


class ProblemKind(enum.IntEnum):
    """The kinds of problem (VU_CHECK_ constants of the C header)."""
    NOT_IN_DICTIONARY = 0
    INVALID_VALUE = 1
    TOO_LONG = 2
    NOT_PARTIAL = 3
    SANITIZER = 4
    DECODE_ERROR = 5
    UNDECODABLE_PARTIAL = 6
    MESSAGE_START = 7
    TRUNCATED = 8


# The problems of one insert that a checker keeps; the rest are counted
# (CheckResult.not_kept).
MOST_KEPT_PROBLEMS = 1000


class Problem(NamedTuple):
    """One problem of an insert, as velline check --json gives it: the
    field's place (from 1; 0 for none), its identifier, its FID and name
    (None when the dictionary does not hold it), the kind, the validation
    code of an invalid value (else None), what is wrong, why (empty when
    there is nothing to add), and the byte of the input where it stands
    (the first byte of the field's value, where the decoder stopped, the GS
    of a message start or of a message cut short), counted from the start
    of the bytes given; None for fields given to check_fields."""
    field: int
    id: str
    fid: Optional[int]
    name: Optional[str]
    kind: ProblemKind
    code: Optional[int]
    text: str
    explanation: str
    offset: Optional[int] = None


class CheckResult(NamedTuple):
    """Whether the insert decoded, and its problems in message order: the
    first MOST_KEPT_PROBLEMS of them, with the number found beyond."""
    decoded: bool
    problems: List[Problem]
    not_kept: int = 0

    def __bool__(self) -> bool:
        """True for a clean insert: decoded, without a problem."""
        return self.decoded and not self.problems and not self.not_kept


class CheckedStream(NamedTuple):
    """The messages of a stream checked at once: how many there were, and
    (index from 0, result) of each that did not decode or has a problem."""
    messages: int
    failed: List[Tuple[int, CheckResult]]

    def __bool__(self) -> bool:
        """True when every message is clean."""
        return not self.failed


class Checker(Handle):
    """Finds the problems of inserts against the process's dictionary and
    partial-update list; checking logs nothing. Used by one thread at a
    time; after destroy_dictionary() or destroy_partial_list() it raises
    ClosedError."""

    _kind = "Checker"
    _destroy = lib.vu_checker_destroy

    def __init__(self, sanitizer_warnings: bool = False):
        # The files are read, with the package's errors, before the checker
        # takes the objects.
        _config.dictionary()
        _config.partial_list()
        self._generations = dict(_config._generations)
        handle = c_void_p()
        call(lib.vu_checker_create, byref(handle))
        self._handle = handle.value
        lib.vu_checker_set_sanitizer_warnings(self._handle, int(bool(sanitizer_warnings)))

    def _live(self) -> int:
        handle = super()._live()
        if self._generations != _config._generations:
            raise ClosedError("this Checker's dictionary or partial-update list was destroyed; "
                              "make a new Checker")
        return handle

    def __repr__(self) -> str:
        return "<vellineutils.Checker%s>" % (" (closed)" if self.closed else "")

    def check(self, message: Text, parser: Optional[Parser] = None) -> CheckResult:
        """Decodes one insert message and judges its fields; a message that
        does not decode ends with a DECODE_ERROR problem."""
        feed = given_parser(parser)
        data, decoded = text(message, "message"), c_int()
        handle = self._live()
        call(lib.vu_check_insert, handle, feed._live(), data, len(data), byref(decoded))
        return self._result(handle, bool(decoded.value), 0)

    def check_many(self, data: Text, parser: Optional[Parser] = None) -> "CheckedStream":
        """check() of every message of a stream (bytes-like, cut as decode()
        cuts it), in one native call for all the clean messages before one
        with a problem, which runs without the interpreter's lock: how many
        messages there were, and the results of those with a problem.
        Offsets count from the start of `data`."""
        given = given_parser(parser)
        raw = text(data, "data")
        handle, feed = self._live(), given._live()
        start_address = address(raw)
        failed: List[Tuple[int, CheckResult]] = []
        checked, consumed, start, count = c_size_t(), c_size_t(), 0, 0
        while start < len(raw):
            call(lib.vu_check_inserts, handle, feed, start_address + start, len(raw) - start, 1,
                 byref(checked), byref(consumed))
            count += checked.value
            base, start = start, start + consumed.value
            if checked.value and lib.vu_check_problems_found(handle):
                result = self._result(handle, True, base)
                decoded = all(p.kind != ProblemKind.DECODE_ERROR for p in result.problems)
                failed.append((count - 1, result._replace(decoded=decoded)))
            elif not checked.value or start >= len(raw):
                break
        return CheckedStream(count, failed)

    def check_fields(self, header: Text, fields: Iterable[FieldSpec]) -> CheckResult:
        """Judges fields as an Encoder takes them (see Encoder.encode), so
        that an insert can be checked before it is written."""
        handle = self._live()
        data = text(header, "header")
        call(lib.vu_check_begin_insert, handle, data, len(data))
        for field in fields:
            field_id, content, is_value = split_field(field)
            name = text(field_id, "field_id")
            if is_value:
                value = text(content, "value")
                call(lib.vu_check_add_field_value, handle, name, len(name), value, len(value))
            else:
                array, count, _kept = piece_array(content)
                call(lib.vu_check_add_field_partial_update, handle, name, len(name), array,
                     count)
        return self._result(handle, True, 0)

    @staticmethod
    def _result(handle: int, decoded: bool, base: int) -> CheckResult:
        """The checker's problems, their offsets plus `base`."""
        problems = []
        record, offset = _native.CheckProblem(), c_size_t()
        for index in range(lib.vu_check_problem_count(handle)):
            call(lib.vu_check_get_problem, handle, index, byref(record))
            call(lib.vu_check_problem_offset, handle, index, byref(offset))
            held = bool(record.held)
            problems.append(Problem(
                record.field, text_at(record.id, record.id_length), record.fid if held else None,
                text_at(record.name, record.name_length) if held else None,
                ProblemKind(record.kind), record.code if record.has_code else None,
                text_at(record.text, record.text_length),
                text_at(record.explanation, record.explanation_length),
                None if offset.value == _NO_OFFSET else base + offset.value))
        return CheckResult(decoded, problems, lib.vu_check_problems_found(handle) - len(problems))


_NO_OFFSET = c_size_t(-1).value

_local = threading.local()


def _thread_checker() -> Checker:
    checker: Optional[Checker] = getattr(_local, "checker", None)
    if checker is None or checker.closed or checker._generations != _config._generations:
        checker = _local.checker = Checker()
    return checker


def check(message: Text, parser: Optional[Parser] = None) -> CheckResult:
    """Checker.check with a checker of the calling thread's own, so that
    threads check at once. `parser` defaults to Parser()."""
    return _thread_checker().check(message, parser)


def check_many(data: Text, parser: Optional[Parser] = None) -> CheckedStream:
    """Checker.check_many with a checker of the calling thread's own: threads
    checking streams at once run side by side."""
    return _thread_checker().check_many(data, parser)
