"""VellineUtils for Python: the field dictionary, the partial-update list,
value validation, insert decoding and encoding, page row updates and page row
sanitizing of the VellineUtils library, through its C interface.

Texts given as ``str`` are passed as UTF-8 (validation: UTF-16); ``bytes``
are passed as they are. Names and identifiers come back as ``str`` decoded
from UTF-8 with ``surrogateescape``, so that any byte survives a round trip;
values and data come back as ``bytes``. Failures raise :class:`VellineError`.

The library's threading rules apply: lookups, parsers, separate decoders and
encoders, validation, sanitizing and :func:`route_logging` may run on several
threads; :func:`setup`, :func:`use_custom_file_names`, the first use and every
destruction of the dictionary and the partial-update list, re-reading,
notifier changes and :func:`set_calendar_clock` run while no other thread uses
the library.
"""

import contextlib
import ctypes
import enum
import logging
import threading
from ctypes import byref, c_int, c_int32, c_size_t, c_uint16, c_void_p
from typing import Callable, Iterable, Iterator, List, NamedTuple, Optional, Tuple, Union

from . import _native
from ._native import lib

__all__ = [
    "VellineError", "FieldType", "Field", "Dictionary", "PartialList", "Verdict", "Parser",
    "Position", "DecodedField", "Message", "Encoder", "EncoderRefusal", "PageUpdate", "setup", "use_custom_file_names", "dictionary",
    "destroy_dictionary", "partial_list", "destroy_partial_list", "validate", "decode",
    "page_update", "sanitize", "route_logging", "set_calendar_clock",
]


class VellineError(Exception):
    """A call into the library failed; ``status`` is the C interface's code."""

    def __init__(self, status: int, message: str):
        super().__init__(message)
        self.status = status


def _check(call, *args):
    error = _native.Error()
    status = call(*args, byref(error))
    if status != _native.OK:
        message = error.message.decode("utf-8", "replace")
        if status == _native.ERROR_MEMORY:
            raise MemoryError(message)
        raise VellineError(status, message)


def _encode(text: Union[str, bytes]) -> bytes:
    return text.encode("utf-8", "surrogateescape") if isinstance(text, str) else bytes(text)


def _decode(data: bytes) -> str:
    return data.decode("utf-8", "surrogateescape")


def _text_at(address, length: int) -> str:
    return _decode(ctypes.string_at(address, length)) if length else ""


def _text_result(call, *args) -> str:
    """Runs a call that writes text into a caller's buffer, growing it as needed."""
    size = 64
    while True:
        buffer = ctypes.create_string_buffer(size)
        length = c_size_t()
        error = _native.Error()
        status = call(*args, buffer, size, byref(length), byref(error))
        if status == _native.ERROR_BUFFER and length.value >= size:
            size = length.value + 1
            continue
        if status != _native.OK:
            raise VellineError(status, error.message.decode("utf-8", "replace"))
        return _decode(buffer.raw[:length.value])


def _bytes_pointer(data: bytes):
    return ctypes.cast(ctypes.c_char_p(data), _native.BYTES)


# ---- Logging --------------------------------------------------------------

_LEVELS = {0: logging.ERROR, 1: logging.WARNING, 2: logging.DEBUG}


class _LogRouter:
    """The one sink the package installs: lines go to the logger of
    route_logging, and to the capture of a running validate() call. The sink
    stays installed while either needs it, however many threads validate."""

    def __init__(self):
        self.logger: Optional[logging.Logger] = None
        self.local = threading.local()
        self.sink = _native.LOG_SINK(self._on_line)
        self.lock = threading.Lock()
        self.captures = 0

    def _on_line(self, user_data, level, line, length):
        text = _text_at(line, length)
        capture = getattr(self.local, "capture", None)
        # The throttle's warning is about logging, not about the value.
        if capture is not None and level != 1:
            capture.append(text)
        if self.logger is not None:
            self.logger.log(_LEVELS.get(level, logging.ERROR), "%s", text)

    def _install(self):
        installed = self.logger is not None or self.captures > 0
        _check(lib.vu_set_log_sink, self.sink if installed else _native.LOG_SINK(), None)

    def route(self, logger: Optional[logging.Logger]):
        with self.lock:
            self.logger = logger
            self._install()

    @contextlib.contextmanager
    def capture(self) -> Iterator[List[str]]:
        """The lines this thread logs meanwhile, other than warnings."""
        lines: List[str] = []
        self.local.capture = lines
        with self.lock:
            self.captures += 1
            if self.captures == 1 and self.logger is None:
                self._install()
        try:
            yield lines
        finally:
            self.local.capture = None
            with self.lock:
                self.captures -= 1
                if self.captures == 0 and self.logger is None:
                    self._install()


_router = _LogRouter()


def route_logging(logger: Union[logging.Logger, str, None] = "vellineutils") -> None:
    """Sends every log line of the library to `logger` (a logger or its name)
    at its level: errors, warnings and debug lines. ``None`` restores the
    library's default, standard error."""
    if isinstance(logger, str):
        logger = logging.getLogger(logger)
    _router.route(logger)


_clock_callback = None


def set_calendar_clock(now: Optional[Callable[[], int]]) -> None:
    """Makes `now` (whole seconds) the library's calendar clock, which the
    validation message throttle reads; ``None`` restores the system clock."""
    global _clock_callback
    callback = _native.CLOCK(lambda user_data: int(now())) if now else _native.CLOCK()
    _check(lib.vu_set_calendar_clock, callback, None)
    _clock_callback = callback


# ---- Configuration ----------------------------------------------------------

def setup(directory: Union[str, bytes]) -> None:
    """Sets the market data directory, once per process (later calls change
    nothing)."""
    data = _encode(directory)
    _check(lib.vu_setup, data, len(data))


def use_custom_file_names(dictionary: Union[str, bytes, None] = None,
                          partial_list: Union[str, bytes, None] = None) -> None:
    """Names the files that the dictionary and the partial-update list read
    when they are next created."""
    if dictionary is not None:
        data = _encode(dictionary)
        _check(lib.vu_dictionary_use_custom_file_name, data, len(data))
    if partial_list is not None:
        data = _encode(partial_list)
        _check(lib.vu_partial_list_use_custom_file_name, data, len(data))


# ---- Field dictionary -------------------------------------------------------

class FieldType(enum.IntEnum):
    ALPHANUMERIC = 0
    INTEGER = 1
    PRICE = 2
    DATE = 3
    TIME = 4
    TIME_SECONDS = 5
    ENUMERATED = 6
    UNDEFINED = 7


def _field_type(value: int) -> Union[FieldType, int]:
    try:
        return FieldType(value)
    except ValueError:
        return value


class Field(NamedTuple):
    name: str
    dde_name: str
    fid: int
    ripple_field: str
    type: FieldType
    length: int
    page_row: int
    page_width: int


def _field(record: _native.Field) -> Field:
    return Field(_text_at(record.name, record.name_length),
                 _text_at(record.dde_name, record.dde_name_length), record.fid,
                 _text_at(record.ripple_field, record.ripple_field_length),
                 _field_type(record.type), record.length, record.page_row, record.page_width)


Key = Union[str, bytes, int]


class Dictionary:
    """The process-wide field dictionary. A key is a field's name (str or
    bytes, exact) or its FID (int). Every lookup has a fixed answer for a
    field that is not held, as in the library."""

    def __init__(self, handle: int):
        self._handle = handle

    def _by_key(self, lookup: str, key: Key, *results):
        if isinstance(key, int):
            _check(getattr(lib, "vu_dictionary_%s_by_fid" % lookup), self._handle, key, *results)
        else:
            name = _encode(key)
            _check(getattr(lib, "vu_dictionary_%s_by_name" % lookup), self._handle, name,
                   len(name), *results)

    def _text_by_key(self, lookup: str, key: Key) -> str:
        if isinstance(key, int):
            return _text_result(getattr(lib, "vu_dictionary_%s_by_fid" % lookup), self._handle,
                                key)
        name = _encode(key)
        return _text_result(getattr(lib, "vu_dictionary_%s_by_name" % lookup), self._handle,
                            name, len(name))

    def fid(self, name: Union[str, bytes], name_only: bool = False) -> int:
        """The FID of a name; for a name not held 0, or with name_only false
        the number the text begins with."""
        data, fid = _encode(name), c_int32()
        _check(lib.vu_dictionary_lookup_fid, self._handle, data, len(data), int(name_only),
               byref(fid))
        return fid.value

    def fid_str(self, name: Union[str, bytes], name_only: bool = False) -> str:
        data = _encode(name)
        return _text_result(lib.vu_dictionary_lookup_fid_str, self._handle, data, len(data),
                            int(name_only))

    def name(self, fid: int) -> str:
        """The field's name; the FID as decimal text for a field not held."""
        return _text_result(lib.vu_dictionary_lookup_name, self._handle, fid)

    def type(self, key: Key) -> Union[FieldType, int]:
        result = c_int()
        self._by_key("lookup_type", key, byref(result))
        return _field_type(result.value)

    def length(self, key: Key) -> int:
        result = c_int32()
        self._by_key("lookup_length", key, byref(result))
        return result.value

    def dde_name(self, key: Key) -> str:
        return self._text_by_key("lookup_dde_name", key)

    def ripple_field_name(self, key: Key) -> str:
        return self._text_by_key("lookup_ripple_field_name", key)

    def ripple_field_fid(self, key: Key) -> int:
        result = c_int32()
        self._by_key("lookup_ripple_field_fid", key, byref(result))
        return result.value

    def exists(self, key: Key) -> bool:
        result = c_int()
        self._by_key("field_exists", key, byref(result))
        return bool(result.value)

    __contains__ = exists

    def is_page_field(self, key: Key) -> bool:
        result = c_int()
        self._by_key("is_page_field", key, byref(result))
        return bool(result.value)

    def page_field_data(self, key: Key) -> Optional[Tuple[int, int]]:
        """(page width, page row) of a held field, (0, 0) for one that is no
        page field; None for a field not held."""
        found, width, row = c_int(), c_int32(), c_int32()
        self._by_key("get_page_field_data", key, byref(found), byref(width), byref(row))
        return (width.value, row.value) if found.value else None

    def get(self, key: Key) -> Optional[Field]:
        """The field's record, or None."""
        found, record = c_int(), _native.Field()
        self._by_key("get_item", key, byref(found), byref(record))
        return _field(record) if found.value else None

    def __getitem__(self, key: Key) -> Field:
        field = self.get(key)
        if field is None:
            raise KeyError(key)
        return field

    def __iter__(self) -> Iterator[Field]:
        """The fields of the FID index, in its own order."""
        fields: List[Field] = []

        def visit(user_data, record):
            fields.append(_field(record.contents))
            return 0

        _check(lib.vu_dictionary_for_each, self._handle, _native.FIELD_VISITOR(visit), None)
        return iter(fields)

    def __len__(self) -> int:
        return sum(1 for _ in self)


def dictionary() -> Dictionary:
    """The process-wide dictionary; the first call reads its file."""
    handle = c_void_p()
    _check(lib.vu_dictionary_instance, byref(handle))
    return Dictionary(handle.value)


def destroy_dictionary() -> None:
    """Discards the dictionary; Dictionary objects obtained before must not be
    used, and the next dictionary() reads the file anew."""
    lib.vu_dictionary_destroy_instance()


# ---- Partial-update list ----------------------------------------------------

class PartialList:
    """The process-wide list of the fields that may be updated partially."""

    def __init__(self, handle: int):
        self._handle = handle

    def is_partial(self, name: Union[str, bytes]) -> bool:
        data, result = _encode(name), c_int()
        _check(lib.vu_partial_list_is_partial, self._handle, data, len(data), byref(result))
        return bool(result.value)

    __contains__ = is_partial

    def items(self) -> List[Tuple[str, int]]:
        """(name, number of the reading that last read it), in the list's own
        order."""
        entries: List[Tuple[str, int]] = []

        def visit(user_data, name, length, parse_number):
            entries.append((_text_at(name, length), parse_number))
            return 0

        _check(lib.vu_partial_list_for_each, self._handle, _native.PARTIAL_VISITOR(visit), None)
        return entries

    def __iter__(self) -> Iterator[str]:
        return iter([name for name, _ in self.items()])

    def reread(self) -> bool:
        """Reads the file again, telling the notifier what came and went;
        False when the reading could not start (nothing changes then)."""
        result = c_int()
        _check(lib.vu_partial_list_parse_file, self._handle, byref(result))
        return bool(result.value)

    def set_notifier(self, on_added: Optional[Callable[[str], None]] = None,
                     on_removed: Optional[Callable[[str], None]] = None) -> None:
        """Attaches a notifier made of the two callables, each given a field
        name, and reports every name in the list to on_added. With neither
        callable the notifier is detached."""
        _partial_notifier.attach(self._handle, on_added, on_removed)


class _Notifier:
    """The one notifier the package keeps attached, with its callbacks kept
    alive for as long as the library may call them."""

    def __init__(self):
        self.handle = None
        self.callbacks = None

    def attach(self, list_handle, on_added, on_removed):
        old = (self.handle, self.callbacks)
        self.handle, self.callbacks = None, None
        if on_added or on_removed:
            self.callbacks = (self._callback(on_added), self._callback(on_removed))
            handle = c_void_p()
            _check(lib.vu_notifier_create, self.callbacks[0], self.callbacks[1], None,
                   byref(handle))
            self.handle = handle.value
        try:
            _check(lib.vu_partial_list_set_notifier, list_handle, self.handle)
        finally:
            if old[0]:
                lib.vu_notifier_destroy(old[0])

    def forget(self):
        # The library drops the notifier with the list that held it.
        if self.handle:
            lib.vu_notifier_destroy(self.handle)
        self.handle, self.callbacks = None, None

    @staticmethod
    def _callback(function):
        if function is None:
            return _native.NAME_CALLBACK()
        return _native.NAME_CALLBACK(lambda user_data, name, length:
                                     function(_text_at(name, length)))


_partial_notifier = _Notifier()


def partial_list() -> PartialList:
    """The process-wide partial-update list; the first call reads its file."""
    handle = c_void_p()
    _check(lib.vu_partial_list_instance, byref(handle))
    return PartialList(handle.value)


def destroy_partial_list() -> None:
    """Discards the list (without notifications) and its notifier."""
    lib.vu_partial_list_destroy_instance()
    _partial_notifier.forget()


# ---- Validation -------------------------------------------------------------

class Verdict(NamedTuple):
    valid: bool
    code: int
    explanation: str

    def __bool__(self) -> bool:
        return self.valid


def validate(value: Union[str, bytes], field_or_type: Union[FieldType, int, str, bytes]) -> Verdict:
    """Checks `value` against a field type, or against the type that the
    dictionary gives the named field (a field not held accepts any value).

    Returns the verdict, the error code (0, 401, 402, 403 or 408) and the
    explanation the library logged for a rejection: empty when the value is
    valid, or when the library's message throttle withheld the line. The
    lines are logged as well when route_logging is in force. A str
    value is checked as UTF-16, bytes as they are."""
    if isinstance(field_or_type, (str, bytes)):
        field_type = int(dictionary().type(field_or_type))
    else:
        field_type = int(field_or_type)
    valid, code = c_int(), c_int()
    with _router.capture() as lines:
        if isinstance(value, str):
            units = value.encode("utf-16-le", "surrogatepass")
            count = len(units) // 2
            array = (c_uint16 * max(count, 1)).from_buffer_copy(units or b"\0\0")
            _check(lib.vu_is_valid_value_w, array, count, field_type, byref(valid), byref(code))
        else:
            data = bytes(value)
            _check(lib.vu_is_valid_value, data, len(data), field_type, byref(valid), byref(code))
    return Verdict(bool(valid.value), code.value, "\n".join(lines))


# ---- Parser and decoder -----------------------------------------------------

class Position(NamedTuple):
    position_offset: int
    position_length: int
    data_offset: int
    data_length: int


class Parser:
    """The control bytes of one feed. The CSI is the byte one_byte_csi or the
    pair two_byte_csi; the pair is in force unless use_two_byte_csi is
    false. The defaults are those of the velline tool: CSI 0x9B or ESC [,
    position terminator '`', repeat terminator 'b'."""

    def __init__(self, one_byte_csi: int = 0x9B, two_byte_csi: Tuple[int, int] = (0x1B, 0x5B),
                 position_terminator: int = 0x60, repeat_terminator: int = 0x62,
                 use_two_byte_csi: bool = True):
        handle = c_void_p()
        _check(lib.vu_parser_create, one_byte_csi, two_byte_csi[0], two_byte_csi[1],
               position_terminator, repeat_terminator, byref(handle))
        self._handle = handle.value
        self.use_two_byte_csi = use_two_byte_csi

    def __del__(self):
        if getattr(self, "_handle", None):
            lib.vu_parser_destroy(self._handle)
            self._handle = None

    @property
    def use_two_byte_csi(self) -> bool:
        return self._two_byte

    @use_two_byte_csi.setter
    def use_two_byte_csi(self, value: bool) -> None:
        lib.vu_parser_set_use_two_byte_csi(self._handle, int(value))
        self._two_byte = bool(value)

    def is_partial_update(self, data: bytes, at_start_only: bool = False) -> bool:
        result = c_int()
        _check(lib.vu_parser_is_partial_update, self._handle, _bytes_pointer(data), len(data),
               int(at_start_only), byref(result))
        return bool(result.value)

    def partial_update_positions(self, data: bytes) -> List[Position]:
        capacity = 8
        while True:
            array = (_native.Position * capacity)()
            count = c_size_t()
            error = _native.Error()
            status = lib.vu_parser_get_partial_update_positions(
                self._handle, _bytes_pointer(data), len(data), array, capacity, byref(count),
                byref(error))
            if status == _native.ERROR_BUFFER:
                capacity = count.value
                continue
            if status != _native.OK:
                raise VellineError(status, error.message.decode("utf-8", "replace"))
            return [Position(p.position_offset, p.position_length, p.data_offset, p.data_length)
                    for p in array[:count.value]]

    def expand(self, data: bytes) -> bytes:
        """The bytes with their repeat sequences expanded."""
        capacity = max(len(data) * 2, 16)
        while True:
            buffer = (ctypes.c_ubyte * capacity)()
            length = c_size_t()
            error = _native.Error()
            status = lib.vu_parser_expand_compressed_octets(
                self._handle, _bytes_pointer(data), len(data), buffer, capacity, byref(length),
                byref(error))
            if status == _native.ERROR_BUFFER:
                capacity = length.value
                continue
            if status != _native.OK:
                raise VellineError(status, error.message.decode("utf-8", "replace"))
            return bytes(buffer[:length.value])


class DecodedField(NamedTuple):
    """One field of a message: a full value, pieces (position, data) of a
    partial update, or an empty partial update (no value, no pieces). A field
    whose value did not arrive (a decode error) has neither."""
    id: str
    value: Optional[bytes] = None
    pieces: Tuple[Tuple[int, bytes], ...] = ()
    empty_partial_update: bool = False


class Message(NamedTuple):
    fields: List[DecodedField]
    decoded: bool
    protocol_log: Optional[str]


class _Decoder:
    """One C decoder whose events build the fields of a message."""

    def __init__(self, field_name: Optional[Callable[[str], Optional[str]]]):
        self.fields: List[dict] = []
        self.field_name = field_name
        self.name_buffer = None
        self.callbacks = _native.DecoderCallbacks(
            _native.ON_FIELD_ID(self._on_id), _native.ON_FIELD_VALUE(self._on_value),
            _native.ON_FIELD_PARTIAL_UPDATE(self._on_piece),
            _native.ON_FIELD_EMPTY_PARTIAL_UPDATE(self._on_empty),
            _native.LOOKUP_FIELD_NAME(self._lookup_name) if field_name
            else _native.LOOKUP_FIELD_NAME())
        handle = c_void_p()
        _check(lib.vu_decoder_create, byref(self.callbacks), None, byref(handle))
        self.handle = handle.value

    def close(self):
        lib.vu_decoder_destroy(self.handle)

    def _on_id(self, decoder, user_data, text, length):
        self.fields.append({"id": _text_at(text, length)})

    def _on_value(self, decoder, user_data, data, length):
        self.fields[-1]["value"] = ctypes.string_at(data, length)

    def _on_piece(self, decoder, user_data, data, position, length):
        self.fields[-1].setdefault("pieces", []).append((position, ctypes.string_at(data, length)))

    def _on_empty(self, decoder, user_data):
        self.fields[-1]["empty_partial_update"] = True

    def _lookup_name(self, decoder, user_data, text, length, name_length):
        name = self.field_name(_text_at(text, length))
        if name is None:
            return None
        self.name_buffer = ctypes.create_string_buffer(_encode(name))
        name_length[0] = len(self.name_buffer.value)
        return ctypes.addressof(self.name_buffer)

    def decode(self, parser: Parser, data: bytes, protocol_log: bool) -> Message:
        self.fields = []
        lib.vu_decoder_enable_protocol_logging(self.handle, int(protocol_log))
        result = c_int()
        _check(lib.vu_decoder_parse_insert, self.handle, parser._handle, _bytes_pointer(data),
               len(data), byref(result))
        log = None
        if protocol_log:
            length = c_size_t()
            text = lib.vu_decoder_get_protocol_logs(self.handle, byref(length))
            log = _text_at(text, length.value)
        fields = [DecodedField(f["id"], f.get("value"), tuple(f.get("pieces", ())),
                               f.get("empty_partial_update", False)) for f in self.fields]
        return Message(fields, bool(result.value), log)


_GS, _FS = 0x1D, 0x1C


def _split_messages(data: bytes) -> Iterator[bytes]:
    """Cuts a stream of insert messages after the FS that ends each one (the
    first FS after the message's GS); the rest, if any, is the last message."""
    start = 0
    while start < len(data):
        gs = data.find(bytes([_GS]), start)
        fs = data.find(bytes([_FS]), gs) if gs >= 0 else -1
        end = len(data) if fs < 0 else fs + 1
        yield data[start:end]
        start = end


def decode(data: Union[bytes, Iterable[bytes]], parser: Parser, protocol_log: bool = False,
           field_name: Optional[Callable[[str], Optional[str]]] = None) -> Iterator[Message]:
    """Decodes insert messages, yielding one Message per message: bytes
    holding one or more messages one after the other, or an iterable of
    messages. With protocol_log each Message carries the decoder's log text,
    in which field_name (given an identifier, returning a name or None) names
    the fields."""
    messages = _split_messages(bytes(data)) if isinstance(data, (bytes, bytearray)) else data
    decoder = _Decoder(field_name)
    try:
        for message in messages:
            yield decoder.decode(parser, bytes(message), protocol_log)
    finally:
        decoder.close()


# ---- Encoder and page row update ---------------------------------------------

_REFUSED = 5


class EncoderRefusal(VellineError):
    """The encoder refused what the format cannot carry; ``refusal`` is the
    reason's code (the C interface's VU_REFUSAL_ values)."""

    def __init__(self, message: str, refusal: int):
        super().__init__(_REFUSED, message)
        self.refusal = refusal


Pieces = Iterable[Tuple[int, Union[bytes, str]]]
FieldSpec = Union[DecodedField, Tuple[Union[str, bytes], Union[bytes, str, Pieces]]]


class Encoder:
    """Writes insert messages for the dialect of a parser that decode, with
    the same parser, to exactly the fields they were built from. Runs of one
    byte are compressed unless `compression` is false."""

    def __init__(self, parser: Parser, compression: bool = True):
        handle = c_void_p()
        _check(lib.vu_encoder_create, parser._handle, byref(handle))
        self._handle = handle.value
        self.compression = compression

    def __del__(self):
        if getattr(self, "_handle", None):
            lib.vu_encoder_destroy(self._handle)
            self._handle = None

    @property
    def compression(self) -> bool:
        return bool(lib.vu_encoder_get_compression(self._handle))

    @compression.setter
    def compression(self, value: bool) -> None:
        lib.vu_encoder_set_compression(self._handle, int(value))

    def _call(self, call, *args):
        try:
            _check(call, self._handle, *args)
        except VellineError as error:
            if error.status != _REFUSED:
                raise
            raise EncoderRefusal(str(error), lib.vu_encoder_get_refusal(self._handle)) from None

    def begin(self, header: Union[str, bytes]) -> None:
        data = _encode(header)
        self._call(lib.vu_encoder_begin_insert, data, len(data))

    def add_value(self, field_id: Union[str, bytes], value: Union[bytes, str]) -> None:
        name, data = _encode(field_id), _encode(value)
        self._call(lib.vu_encoder_add_field_value, name, len(name), _bytes_pointer(data),
                   len(data))

    def add_partial_update(self, field_id: Union[str, bytes], pieces: Pieces) -> None:
        """Pieces (position, data) in the order given; none is an empty
        partial update."""
        name = _encode(field_id)
        datas = [(position, _encode(data)) for position, data in pieces]
        array = (_native.Piece * max(len(datas), 1))()
        for i, (position, data) in enumerate(datas):
            array[i] = _native.Piece(position, _bytes_pointer(data), len(data))
        self._call(lib.vu_encoder_add_field_partial_update, name, len(name), array, len(datas))

    def end(self) -> bytes:
        """Ends the message and returns its bytes."""
        self._call(lib.vu_encoder_end_insert)
        length = c_size_t()
        data = lib.vu_encoder_get_data(self._handle, byref(length))
        return ctypes.string_at(data, length.value)

    def encode(self, header: Union[str, bytes], fields: Iterable[FieldSpec]) -> bytes:
        """One whole message. A field is a DecodedField, or (id, value) with
        a value of bytes or str, or (id, pieces) with a list of (position,
        data) pairs, empty for an empty partial update."""
        self.begin(header)
        for field in fields:
            if isinstance(field, DecodedField):
                if field.value is not None:
                    self.add_value(field.id, field.value)
                else:
                    self.add_partial_update(field.id, field.pieces)
            elif isinstance(field[1], (bytes, bytearray, str)):
                self.add_value(field[0], field[1])
            else:
                self.add_partial_update(field[0], field[1])
        return self.end()


class PageUpdate(NamedTuple):
    """The cheapest update of a row: kind "unchanged", "full" (send the new
    row) or "pieces" (send `pieces`, (column from 1, data) pairs), and the
    bytes the value takes as written."""
    kind: str
    pieces: Tuple[Tuple[int, bytes], ...]
    cost: int


_ROW_KINDS = {0: "unchanged", 1: "full", 2: "pieces"}


def page_update(old: Union[str, bytes], new: Union[str, bytes],
                parser_or_encoder: Union[Parser, Encoder, None] = None,
                pieces_allowed: bool = True) -> PageUpdate:
    """Chooses between nothing, the full row and pieces, with the costs of an
    encoder (by default one for `Parser()` with compression). Pieces only when
    pieces_allowed (the field may be updated partially)."""
    encoder = parser_or_encoder
    if not isinstance(encoder, Encoder):
        encoder = Encoder(parser_or_encoder or Parser())
    old_data, new_data = _encode(old), _encode(new)
    handle = c_void_p()
    _check(lib.vu_page_row_update_create, byref(handle))
    try:
        kind = c_int()
        _check(lib.vu_page_row_update_choose, handle, encoder._handle, _bytes_pointer(old_data),
               len(old_data), _bytes_pointer(new_data), len(new_data), int(pieces_allowed),
               byref(kind))
        count = c_size_t()
        pieces = lib.vu_page_row_update_get_pieces(handle, byref(count))
        result = tuple((pieces[i].position,
                        new_data[pieces[i].position - 1:pieces[i].position - 1 + pieces[i].length])
                       for i in range(count.value))
        return PageUpdate(_ROW_KINDS[kind.value], result, lib.vu_page_row_update_get_cost(handle))
    finally:
        lib.vu_page_row_update_destroy(handle.value)


# ---- Page rows --------------------------------------------------------------

def sanitize(row: Union[str, bytes], page: Union[str, bytes] = "") -> Union[str, bytes]:
    """The row made fit for a 64x14 page: lower-case letters upper-cased,
    every other byte outside 0x20 to 0x60 and '~' replaced by '?' (a
    character of several UTF-8 bytes becomes one '?' per byte). `page` names
    the page in the warning that the first such row of the process logs."""
    data, page_data = _encode(row), _encode(page)
    buffer = ctypes.create_string_buffer(data, len(data) + 1)
    changed = c_int()
    _check(lib.vu_sanitize_quarn_row, buffer, len(data), page_data, len(page_data), byref(changed))
    result = buffer.raw[:len(data)]
    return result.decode("ascii") if isinstance(row, str) else result
