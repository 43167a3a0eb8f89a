"""What every part of the package shares: checking arguments as Python does,
calling the library, objects over native handles, exceptions raised in
Python callbacks, and the one log sink of the module."""

import ctypes
import logging
import operator
import sys
import threading
from ctypes import byref, c_size_t
from typing import Any, Callable, List, Optional, Set, Tuple, TypeVar, Union

from . import _native
from ._errors import ClosedError, error_for
from ._native import lib

Text = Union[str, bytes, bytearray, memoryview]
T = TypeVar("T")
F = TypeVar("F", bound=Callable[..., Any])

INT32 = (-2 ** 31, 2 ** 31 - 1)
UINT32 = (0, 2 ** 32 - 1)
# The positions of partial update pieces; the library refuses those over the
# last, so only what a uint32_t cannot carry is stopped here.
POSITIONS = (0, 99)
BYTE = (0, 255)


def text(value: object, name: str) -> bytes:
    """A text argument as bytes: str as UTF-8 (surrogateescape, so that any
    byte survives), bytes-like as it is."""
    if isinstance(value, str):
        return value.encode("utf-8", "surrogateescape")
    if isinstance(value, bytes):
        return value
    if isinstance(value, (bytearray, memoryview)):
        return bytes(value)
    raise TypeError("%s must be str or bytes-like (bytes, bytearray, memoryview), not %s"
                    % (name, type(value).__name__))


def integer(value: object, name: str, bounds: Tuple[int, int],
            shown: Optional[Tuple[int, int]] = None) -> int:
    """An integer argument through operator.index, within bounds; the error
    names the range `shown` where the library takes less than bounds."""
    try:
        number = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__)) from None
    if not bounds[0] <= number <= bounds[1]:
        raise ValueError("%s %d is out of range (%d to %d)" % (name, number, *(shown or bounds)))
    return number


def callable_or_none(value: object, name: str) -> None:
    if value is not None and not callable(value):
        raise TypeError("%s must be callable or None, not %s" % (name, type(value).__name__))


def decode_text(data: bytes) -> str:
    return data.decode("utf-8", "surrogateescape")


def text_at(address: Any, length: int) -> str:
    return decode_text(ctypes.string_at(address, length)) if length else ""


def pointer(data: bytes) -> Any:
    """The bytes' contents as the C interface's pointer to unsigned char."""
    return ctypes.cast(ctypes.c_char_p(data), _native.BYTES)


def address(data: bytes) -> int:
    """The address of the bytes' contents, to count offsets from."""
    return ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value or 0


def piece_array(pieces: Any, name: str = "pieces") -> Tuple[Any, int, List[bytes]]:
    """(position, data) pairs as an array of vu_piece, its length, and the
    bytes it points into (to keep while the array is used). `name` is the
    parameter's, for the TypeError of anything else."""
    if isinstance(pieces, (str, bytes, bytearray, memoryview)) or not hasattr(pieces, "__iter__"):
        raise TypeError("%s must be an iterable of (position, data) pairs, not %s"
                        % (name, type(pieces).__name__))
    datas = []
    for index, piece in enumerate(pieces):
        if not isinstance(piece, tuple) or len(piece) != 2:
            raise TypeError("%s[%d] must be a (position, data) pair, not %r" % (name, index, piece))
        datas.append((integer(piece[0], "%s[%d] position" % (name, index), UINT32, POSITIONS),
                      text(piece[1], "%s[%d] data" % (name, index))))
    array = (_native.Piece * max(len(datas), 1))()
    for i, (position, data) in enumerate(datas):
        array[i] = _native.Piece(position, pointer(data), len(data))
    return array, len(datas), [data for _, data in datas]


# ---- Exceptions raised in callbacks ------------------------------------------

_pending = threading.local()


def defer(error: BaseException) -> None:
    """Keeps an exception raised inside a callback that the library runs; the
    Python call that made the native call raises it when that returns."""
    if getattr(_pending, "error", None) is None:
        _pending.error = error


def has_deferred() -> bool:
    return getattr(_pending, "error", None) is not None


def raise_deferred() -> None:
    error = getattr(_pending, "error", None)
    if error is not None:
        _pending.error = None
        raise error


def guarded(function: Callable[..., T], fallback: T) -> Callable[..., T]:
    """A callback for the library: any exception is deferred, not lost."""
    def callback(*args: Any) -> T:
        try:
            return function(*args)
        except BaseException as error:  # KeyboardInterrupt too
            defer(error)
            return fallback
    return callback


def call(function: Any, *args: Any) -> None:
    """Runs a native call that returns a status; raises its failure, or an
    exception that a callback raised meanwhile."""
    error = _native.Error()
    status = function(*args, byref(error))
    raise_deferred()
    if status != _native.OK:
        raise error_for(status, error.message.decode("utf-8", "replace"))


def text_result(function: Any, *args: Any) -> str:
    """Runs a native call that writes text into a buffer, growing it as needed."""
    size = 64
    while True:
        buffer = ctypes.create_string_buffer(size)
        length = c_size_t()
        error = _native.Error()
        status = function(*args, buffer, size, byref(length), byref(error))
        if status == _native.ERROR_BUFFER and length.value >= size:
            size = length.value + 1
            continue
        if status != _native.OK:
            raise error_for(status, error.message.decode("utf-8", "replace"))
        return decode_text(buffer.raw[:length.value])


# ---- Objects over native handles ---------------------------------------------

class Handle:
    """An object that owns a native handle: close() (or leaving a with block,
    or garbage collection) destroys it, and any later use raises ClosedError.
    Not to be closed while another thread uses it."""

    _kind = "object"
    _destroy: Any
    _handle: Optional[int] = None

    def _live(self) -> int:
        handle = self._handle
        if not handle:
            raise ClosedError("this %s was closed" % self._kind)
        return handle

    @property
    def closed(self) -> bool:
        return not self._handle

    def close(self) -> None:
        """Destroys the native object; closing again does nothing."""
        handle, self._handle = self._handle, None
        if handle:
            type(self)._destroy(handle)

    def __enter__(self: T) -> T:
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass


# ---- The log sink -----------------------------------------------------------

LOGGER = logging.getLogger("vellineutils")
LOGGER.addHandler(logging.NullHandler())
# Errors and warnings, as the library's own default sink: the debug lines
# (the search for a file, ...) only when asked for with set_log_level.
LOGGER.setLevel(logging.WARNING)

_LEVELS = {0: logging.ERROR, 1: logging.WARNING, 2: logging.DEBUG}


# The code of the functions that log only when their argument `log` is true.
_quiet_codes: Set[Any] = set()


def quiet_unless_asked(function: F) -> F:
    """Marks `function`, which takes an argument `log`: what the library logs
    while it runs is dropped unless `log` is true. It costs the function
    nothing per call, which matters for validate(): the sink looks for the
    function among the frames of the thread that logs (the library calls the
    sink on the calling thread, inside the call), only when a line comes."""
    _quiet_codes.add(function.__code__)
    return function


def _quiet_caller() -> bool:
    try:
        frame: Any = sys._getframe(2)
    except ValueError:  # a thread that runs no Python code besides the sink
        return False
    while frame is not None:
        if frame.f_code in _quiet_codes:
            return not frame.f_locals.get("log")
        frame = frame.f_back
    return False


class _Sink:
    """The one sink the package installs, at import, for the module's life:
    each line goes to the logger."""

    def __init__(self) -> None:
        self.logger = LOGGER
        self.callback = _native.LOG_SINK(self._on_line)

    def _on_line(self, user_data: Any, level: int, line: Any, length: int) -> None:
        try:
            line_text = ctypes.string_at(line, length).decode("utf-8", "replace")
            if not _quiet_caller():
                self.logger.log(_LEVELS.get(level, logging.ERROR), "%s", line_text)
        except BaseException as error:
            defer(error)


sink = _Sink()
call(lib.vu_set_log_sink, sink.callback, None)


def route_logging(logger: Union[logging.Logger, str, None] = "vellineutils") -> None:
    """Sends the library's log lines to `logger` (a Logger or its name) at
    their levels: errors, warnings and debug lines. None sends them to the
    package's logger "vellineutils" again, where they are from import on."""
    if isinstance(logger, str):
        logger = logging.getLogger(logger)
    elif logger is None:
        logger = LOGGER
    elif not isinstance(logger, logging.Logger):
        raise TypeError("logger must be a logging.Logger, its name or None, not %s"
                        % type(logger).__name__)
    sink.logger = logger


_LEVEL_NAMES = {"error": logging.ERROR, "warning": logging.WARNING, "debug": logging.DEBUG}


def set_log_level(level: Union[int, str]) -> None:
    """Sets the level of the package's logger "vellineutils": WARNING (errors
    and warnings) from import on; logging.DEBUG, or "debug", lets the
    library's debug lines through too. Takes a logging level (int) or one of
    the names "error", "warning" and "debug" in any case. A logger given to
    route_logging keeps its own level."""
    if isinstance(level, str):
        number = _LEVEL_NAMES.get(level.lower())
        if number is None:
            raise ValueError("level must be \"error\", \"warning\" or \"debug\", not %r" % level)
        level = number
    elif isinstance(level, bool) or not isinstance(level, int):
        raise TypeError("level must be an int (a logging level) or a str "
                        "(\"error\", \"warning\", \"debug\"), not %s" % type(level).__name__)
    LOGGER.setLevel(level)


_clock_callback: Any = None


def set_calendar_clock(now: Optional[Callable[[], int]]) -> None:
    """Makes `now` (returning whole seconds) the library's calendar clock,
    which the validation message throttle reads; None restores the system
    clock. An exception raised by `now` is raised by the call that read it."""
    global _clock_callback
    callable_or_none(now, "now")
    if now is None:
        callback = _native.CLOCK()
    else:
        clock = now
        callback = _native.CLOCK(guarded(lambda user_data: int(clock()), 0))
    call(lib.vu_set_calendar_clock, callback, None)
    _clock_callback = callback
