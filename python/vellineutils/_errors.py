"""The package's exceptions, one hierarchy under VellineError, and the codes
of the C interface as IntEnums."""

import enum
import errno
from typing import Any, Dict, Optional, Tuple, Type, Union


class Status(enum.IntEnum):
    """The status of a call into the library (VU_ constants of the C header)."""
    OK = 0
    ERROR_ARGUMENT = 1
    ERROR_BUFFER = 2
    ERROR_MEMORY = 3
    ERROR_CONVERSION = 4
    ERROR_REFUSED = 5
    ERROR_INTERNAL = 6
    ERROR_STATE = 7
    ERROR_FILE = 8


class Refusal(enum.IntEnum):
    """Why the encoder refused a call (VU_REFUSAL_ constants of the C header)."""
    NONE = 0
    SEPARATOR_IN_HEADER = 1
    SEPARATOR_IN_FIELD_ID = 2
    SEPARATOR_IN_VALUE = 3
    VALUE_READ_AS_PARTIAL_UPDATE = 4
    SEQUENCE_IN_DATA = 5
    HEADER_TOO_LONG = 6
    FIELD_ID_TOO_LONG = 7
    VALUE_TOO_LONG = 8
    POSITION_OUT_OF_RANGE = 9
    EMPTY_PIECE = 10
    DIALECT_CANNOT_CARRY = 11
    NO_FIELD = 12
    NO_INSERT_BEGUN = 13


def _status(value: int) -> Union[Status, int]:
    try:
        return Status(value)
    except ValueError:
        return value


def _rebuild(cls: Type["VellineError"], args: Tuple[Any, ...],
             state: Dict[str, Any]) -> "VellineError":
    error = cls.__new__(cls)
    error.args = args
    error.__dict__.update(state)
    return error


class VellineError(Exception):
    """A call into the library failed; ``status`` is its Status. Every
    exception of the package derives from it, and all of them pickle."""

    status: Union[Status, int]

    def __init__(self, status: int, message: str):
        super().__init__(message)
        self.status = _status(status)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (_rebuild, (type(self), self.args, dict(self.__dict__)))


class ArgumentError(VellineError, ValueError):
    """The library refused an argument (Status.ERROR_ARGUMENT)."""


class ConversionError(VellineError, ValueError):
    """A number in a file or text could not be read (Status.ERROR_CONVERSION)."""


class DictionaryFileError(ConversionError):
    """A line of the dictionary file that the library cannot read; ``filename``
    and ``line`` (from 1) say where, when the package can tell."""

    def __init__(self, message: str, filename: Optional[str] = None, line: Optional[int] = None):
        super().__init__(Status.ERROR_CONVERSION, message)
        self.filename = filename
        self.line = line


class ConfigurationFileError(VellineError, OSError):
    """The market data directory, a configuration file or a line of it could
    not be read (Status.ERROR_FILE): str() is the library's message,
    ``filename`` the path, ``line`` (from 1) the first line left out when
    that is the fault, else None."""

    _errno: Optional[int] = None

    def __init__(self, message: str, filename: Optional[str] = None, line: Optional[int] = None):
        VellineError.__init__(self, Status.ERROR_FILE, message)
        if self._errno is not None:
            self.errno = self._errno
        self.strerror, self.filename, self.line = message, filename, line

    def __str__(self) -> str:
        # The library's message, which OSError's own str() would replace by
        # its errno, strerror and filename.
        return str(self.args[0])

    def __reduce__(self) -> Tuple[Any, ...]:
        # filename is a slot of OSError, not in the instance's dictionary.
        return (type(self), (str(self), self.filename, self.line))


class MissingFileError(ConfigurationFileError, FileNotFoundError):
    """No market data directory was set, or the file is not in it; ``errno``
    ENOENT."""

    _errno = errno.ENOENT


class EncoderRefusal(VellineError, ValueError):
    """The encoder refused what the format cannot carry; ``refusal`` is the
    Refusal, and the message names the field or header."""

    def __init__(self, message: str, refusal: int):
        super().__init__(Status.ERROR_REFUSED, message)
        try:
            self.refusal: Union[Refusal, int] = Refusal(refusal)
        except ValueError:
            self.refusal = refusal


class ClosedError(VellineError):
    """The object's native part is gone: closed, or destroyed (the dictionary
    and the partial-update list by destroy_dictionary / destroy_partial_list)."""

    def __init__(self, message: str):
        super().__init__(Status.ERROR_ARGUMENT, message)


_BY_STATUS: Dict[int, Type[VellineError]] = {
    Status.ERROR_ARGUMENT: ArgumentError,
    Status.ERROR_CONVERSION: ConversionError,
}


def error_for(status: int, message: str) -> BaseException:
    """The exception for a failed call's status and message."""
    if status == Status.ERROR_MEMORY:
        return MemoryError(message)
    if status == Status.ERROR_FILE:
        return ConfigurationFileError(message)
    return _BY_STATUS.get(status, VellineError)(status, message)
