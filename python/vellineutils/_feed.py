"""The page-feed parser and the insert decoder."""

import ctypes
import functools
import gc
import io
import threading
from itertools import repeat
from ctypes import byref, c_int, c_size_t, c_void_p
from typing import (Any, BinaryIO, Callable, Iterable, Iterator, List, NamedTuple, Optional,
                    Tuple, Union)

from . import _native
from ._native import lib
from ._support import (BYTE, Handle, Text, address, call, callable_or_none, decode_text,
                       guarded, has_deferred, integer, pointer, raise_deferred, text)
from ._errors import error_for


class Position(NamedTuple):
    position_offset: int
    position_length: int
    data_offset: int
    data_length: int


def _grown(function: Any, record: Any, first: int) -> Tuple[Any, int]:
    """Runs a native call that fills a caller's array, growing it as needed."""
    capacity = first
    while True:
        array = (record * max(capacity, 1))()
        count = c_size_t()
        error = _native.Error()
        status = function(array, capacity, byref(count), byref(error))
        if status == _native.ERROR_BUFFER and count.value > capacity:
            capacity = count.value
            continue
        if status != _native.OK:
            raise error_for(status, error.message.decode("utf-8", "replace"))
        return array, count.value


class Parser(Handle):
    """The control bytes of one feed. The CSI is the byte one_byte_csi or the
    pair two_byte_csi; the pair is in force unless use_two_byte_csi is
    false. The defaults are those of the velline tool: CSI 0x9B or ESC [,
    position terminator '`', repeat terminator 'b'."""

    _kind = "Parser"
    _destroy = lib.vu_parser_destroy

    def __init__(self, one_byte_csi: int = 0x9B, two_byte_csi: Tuple[int, int] = (0x1B, 0x5B),
                 position_terminator: int = 0x60, repeat_terminator: int = 0x62,
                 use_two_byte_csi: bool = True):
        pair = tuple(two_byte_csi) if isinstance(two_byte_csi, (tuple, list)) else ()
        if len(pair) != 2:
            raise TypeError("two_byte_csi must be a pair of byte values, not %r" % (two_byte_csi,))
        self._bytes = (integer(one_byte_csi, "one_byte_csi", BYTE),
                       integer(pair[0], "two_byte_csi[0]", BYTE),
                       integer(pair[1], "two_byte_csi[1]", BYTE),
                       integer(position_terminator, "position_terminator", BYTE),
                       integer(repeat_terminator, "repeat_terminator", BYTE))
        handle = c_void_p()
        call(lib.vu_parser_create, *self._bytes, byref(handle))
        self._handle = handle.value
        self.use_two_byte_csi = use_two_byte_csi

    def __repr__(self) -> str:
        one, first, second, position, repeat = self._bytes
        return ("Parser(one_byte_csi=0x%02X, two_byte_csi=(0x%02X, 0x%02X), "
                "position_terminator=0x%02X, repeat_terminator=0x%02X, use_two_byte_csi=%s%s)"
                % (one, first, second, position, repeat, self._two_byte,
                   ", closed" if self.closed else ""))

    @property
    def use_two_byte_csi(self) -> bool:
        return self._two_byte

    @use_two_byte_csi.setter
    def use_two_byte_csi(self, value: bool) -> None:
        lib.vu_parser_set_use_two_byte_csi(self._live(), int(bool(value)))
        self._two_byte = bool(value)

    def is_partial_update(self, data: Text, at_start_only: bool = False) -> bool:
        raw, result = text(data, "data"), c_int()
        call(lib.vu_parser_is_partial_update, self._live(), pointer(raw), len(raw),
             int(bool(at_start_only)), byref(result))
        return bool(result.value)

    def partial_update_positions(self, data: Text) -> List[Position]:
        raw, handle = text(data, "data"), self._live()
        array, count = _grown(lambda *rest: lib.vu_parser_get_partial_update_positions(
            handle, pointer(raw), len(raw), *rest), _native.Position, 8)
        return [Position(p.position_offset, p.position_length, p.data_offset, p.data_length)
                for p in array[:count]]

    def expand(self, data: Text) -> bytes:
        """The bytes with their repeat sequences expanded."""
        raw, handle = text(data, "data"), self._live()
        array, count = _grown(lambda *rest: lib.vu_parser_expand_compressed_octets(
            handle, pointer(raw), len(raw), *rest), ctypes.c_ubyte, max(len(raw) * 2, 16))
        return bytes(array[:count])


_local = threading.local()


def given_parser(parser: object) -> Parser:
    """A parser argument: a Parser, or None for Parser(), one kept per
    thread."""
    if parser is None:
        default: Optional[Parser] = getattr(_local, "parser", None)
        if default is None:
            default = _local.parser = Parser()
        return default
    if not isinstance(parser, Parser):
        raise TypeError("parser must be a Parser or None, not %s" % type(parser).__name__)
    return parser


class DecodedField(NamedTuple):
    """One field of a message: exactly one of a full value, the pieces
    (position, data) of a partial update, or an empty partial update, as the
    library's decoder reports them. A field has none of them only where the
    decoder reports none: when the decode did not reach its end (a decode
    error, or an input that ends before the FS), and for a partial update
    that begins with plain data, which has no position to be placed at (the
    library logs "Unable to decode partial update for field ..." and the
    message still decodes). A field sent without bytes has the empty value
    b"", one sent with the byte 0 the value b"\\x00" (the library's decoder
    gives both as that one byte; the raw value tells them apart). id_offset and
    value_offset are where the identifier and the raw value (after the
    value's last US or GS, its repeat sequences not expanded) begin, counted
    from the start of the input given. Fields compare by what they hold:
    the offsets say where they stood and are left out of comparisons."""
    id: str
    value: Optional[bytes] = None
    pieces: Tuple[Tuple[int, bytes], ...] = ()
    empty_partial_update: bool = False
    id_offset: int = 0
    value_offset: int = 0

    def __eq__(self, other: object) -> bool:
        if isinstance(other, DecodedField):
            return tuple.__eq__(self[:4], other[:4])
        return NotImplemented

    def __ne__(self, other: object) -> bool:
        if isinstance(other, DecodedField):
            return tuple.__ne__(self[:4], other[:4])
        return NotImplemented

    def __hash__(self) -> int:
        return hash(self[:4])


class DecodeError(NamedTuple):
    """Where a message fails to decode, as velline decode reports it: the
    section ("header", "identifier" or "value"), the byte of the input at
    which the decoder stopped, and why."""
    section: str
    offset: int
    reason: str


class Message(NamedTuple):
    """One decoded message: its fields, whether it decoded, its protocol log
    (None unless asked for), its header (the record it is for), where it
    lies in the input (its prefix before GS and its FS included), whether
    its FS arrived, and where it failed."""
    fields: List[DecodedField]
    decoded: bool
    protocol_log: Optional[str]
    header: str = ""
    offset: int = 0
    length: int = 0
    complete: bool = True
    error: Optional[DecodeError] = None


FieldName = Callable[[str], Optional[str]]

_DECODED, _COMPLETE, _ONLY_VALUES = 1, 2, 4
_IS_DECODED = [bool(flags & _DECODED) for flags in range(8)]
_IS_COMPLETE = [bool(flags & _COMPLETE) for flags in range(8)]
_VALUE, _PIECES, _EMPTY = 0, 1, 2
# The sections of a decode error, named by the library.
_SECTIONS = {section: lib.vu_section_name(section).decode("ascii") for section in (1, 2, 3)}
# tuple.__new__ on the class: what NamedTuple._make does, without its check.
_make_field: Callable[[Any], DecodedField] = functools.partial(
    tuple.__new__, DecodedField)  # type: ignore[assignment]
_make_message: Callable[[Any], Message] = functools.partial(
    tuple.__new__, Message)  # type: ignore[assignment]


class _Names(dict):  # type: ignore[type-arg]
    """Identifiers and headers as str, each decoded once: a stream repeats
    few of them."""

    def __missing__(self, raw: bytes) -> str:
        if len(self) > 4096:
            self.clear()
        name = self[raw] = decode_text(raw)
        return name


def _columns(address: int, count: int, width: int) -> List[memoryview]:
    """The columns of an array of `count` records of `width` uint32 numbers."""
    numbers = memoryview(ctypes.string_at(address, 4 * width * count)).cast("I")
    return [numbers[i::width] for i in range(width)]


def _texts(blob: bytes, starts: Iterable[int], ends: Iterable[int]) -> List[bytes]:
    return list(map(blob.__getitem__, map(slice, starts, ends)))


def _empty_where_sent_empty(values: List[bytes], raw_lengths: memoryview) -> None:
    """The records give a field sent without bytes the value of one zero
    byte, as they give a field sent with that byte: the raw value's length
    tells them apart. Only the values of one zero byte are looked at."""
    index = -1
    while True:
        try:
            index = values.index(b"\x00", index + 1)
        except ValueError:
            return
        if not raw_lengths[index]:
            values[index] = b""


class _Splitter(Handle):
    """The library's splitter, following the ends of one stream's messages."""

    _kind = "Splitter"
    _destroy = lib.vu_splitter_destroy

    def __init__(self) -> None:
        handle = c_void_p()
        call(lib.vu_splitter_create, byref(handle))
        self._handle = handle.value

    def feed(self, chunk: bytes) -> int:
        """The stream's offset past the last message ended so far, 0 for
        none."""
        end, open_gs = c_size_t(), c_int()
        call(lib.vu_splitter_feed, self._live(), address(chunk) if chunk else None, len(chunk),
             byref(end), byref(open_gs))
        return end.value

    def reset(self) -> None:
        lib.vu_splitter_reset(self._live())


class Decoder(Handle):
    """An incremental decoder for a stream of insert messages, each ending at
    its FS, as the library's splitter cuts them (bytes before a message's GS belong
    to it and mean nothing): feed() takes bytes as they arrive, from a socket
    or a growing file, and returns the messages completed so far; finish()
    returns the rest as a message that is not complete. With protocol_log each
    Message carries the decoder's log, in which field_name (given an
    identifier, returning a name or None) names the fields; an exception it
    raises is raised by feed() or finish() once the message it named is
    decoded, and the messages decoded by then come first from the next
    call."""

    _kind = "Decoder"
    _destroy = lib.vu_decoder_destroy

    def __init__(self, parser: Optional[Parser] = None, protocol_log: bool = False,
                 field_name: Optional[FieldName] = None):
        self._parser = given_parser(parser)
        callable_or_none(field_name, "field_name")
        self._parser._live()
        self._protocol_log = bool(protocol_log)
        self._field_name = field_name
        self._name_buffer: Any = None
        lookup = (_native.LOOKUP_FIELD_NAME(guarded(self._lookup_name, None)) if field_name
                  else _native.LOOKUP_FIELD_NAME())
        self._callbacks = _native.DecoderCallbacks(
            _native.ON_FIELD_ID(), _native.ON_FIELD_VALUE(), _native.ON_FIELD_PARTIAL_UPDATE(),
            _native.ON_FIELD_EMPTY_PARTIAL_UPDATE(), lookup)
        handle = c_void_p()
        call(lib.vu_decoder_create, byref(self._callbacks), None, byref(handle))
        self._handle = handle.value
        lib.vu_decoder_enable_protocol_logging(self._handle, int(self._protocol_log))
        self._pending = bytearray()
        self._offset = 0  # of the first pending byte in the stream
        self._splitter = _Splitter()
        self._split_base = 0  # the stream's offset where the splitter began
        self._undecoded = False  # they may hold messages that a raising field_name left
        self._ready: List[Message] = []  # decoded, not yet returned
        self._names = _Names()

    def __repr__(self) -> str:
        return "<vellineutils.Decoder %s, %d bytes pending%s>" % (
            "with protocol log" if self._protocol_log else "", len(self._pending),
            ", closed" if self.closed else "")

    def _lookup_name(self, decoder: Any, user_data: Any, data: Any, length: int,
                     name_length: Any) -> Optional[int]:
        assert self._field_name is not None
        name = self._field_name(decode_text(ctypes.string_at(data, length)))
        if name is None:
            return None
        if not isinstance(name, str):
            raise TypeError("field_name must return str or None, not %s" % type(name).__name__)
        self._name_buffer = ctypes.create_string_buffer(text(name, "name"))
        name_length[0] = len(self._name_buffer.value)
        return ctypes.addressof(self._name_buffer)

    def feed(self, data: Text) -> List[Message]:
        """The messages that the bytes complete, in order. Feeding a stream
        costs its length, in pieces of any size: the bytes of a message wait
        unread until the piece that holds its end."""
        chunk = text(data, "data")
        self._live()
        self._parser._live()
        if self._completes(chunk):
            return self._decode(chunk, False)
        self._pending += chunk
        messages, self._ready = self._ready, []
        return messages

    def _completes(self, chunk: bytes) -> bool:
        """Whether a message ends in `chunk`, which follows the pending bytes,
        as the library's splitter finds it (looking at the new bytes only),
        or before it, when a raising field_name left messages undecoded."""
        end = self._splitter.feed(chunk)
        return self._undecoded or (end != 0 and self._split_base + end > self._offset)

    def finish(self) -> List[Message]:
        """The bytes held since the last FS as one more message (not complete),
        if they hold a GS; the decoder starts afresh."""
        messages = self._decode(b"", True)
        self._splitter.reset()
        self._split_base = self._offset
        return messages

    def _decode(self, data: bytes, final: bool) -> List[Message]:
        handle, parser = self._live(), self._parser._live()
        if self._pending:
            self._pending += data
            data = bytes(self._pending)
        messages: List[Message] = []
        result = _native.DecodeRecords()
        start = 0
        # A field_name callback may raise: one message at a time, so that it
        # is raised after the message it named.
        limit = 1 if self._field_name else 0
        while True:
            error = _native.Error()
            status = lib.vu_decoder_decode_records(
                handle, parser, address(data) + start if data else None,
                len(data) - start, int(final), limit, byref(result), byref(error))
            if status != _native.OK:
                raise error_for(status, error.message.decode("utf-8", "replace"))
            # The records become objects that hold no cycles: the cyclic
            # collector, which would walk them again and again, waits.
            collecting = gc.isenabled()
            gc.disable()
            try:
                self._records(result, self._offset + start, messages)
            finally:
                if collecting:
                    gc.enable()
            start += result.consumed
            if not limit or result.consumed == 0 or start == len(data) or has_deferred():
                break
        # Every message that ended was taken (unless field_name raised), so
        # what is left lies in the last piece: only that is looked at again.
        rest = data[start:]
        self._pending = bytearray(rest)
        self._offset += start
        self._undecoded = bool(limit) and result.consumed != 0 and start < len(data)
        # What a raising field_name leaves decoded comes first next time.
        messages, self._ready = self._ready + messages, []
        if has_deferred():
            self._ready = messages
            raise_deferred()
        return messages

    def _records(self, result: Any, base: int, messages: List[Message]) -> None:
        """Builds the messages of one call. The work per field runs in the
        interpreter's own loops (map, zip), which is what makes decoding
        in Python cheap: every field is first built as a value, then the
        few that are not are mended."""
        if result.message_count == 0:
            return
        blob = ctypes.string_at(result.text, result.text_length)
        (flags, offsets, lengths, header_starts, header_ends, first_fields, end_fields, sections,
         error_offsets, reason_starts, reason_ends, log_starts, log_ends) = _columns(
             result.messages, result.message_count, _native.MESSAGE_NUMBERS)
        names = self._names.__getitem__
        fields: List[DecodedField] = []
        if result.field_count:
            ids = list(map(names, ctypes.string_at(result.ids, result.ids_length).split(b"\x1f")))
            if result.values_joined:
                values = ctypes.string_at(result.values, result.values_length).split(b"\x1e")
            else:
                _, _, _, value_starts, value_ends, _, _ = _columns(
                    result.fields, result.field_count, _native.FIELD_NUMBERS)
                values = _texts(blob, value_starts, value_ends)
            id_offsets, value_offsets, raw_lengths = self._field_places(base)
            _empty_where_sent_empty(values, raw_lengths)
            fields = list(map(_make_field, zip(ids, values, repeat(()), repeat(False),
                                               id_offsets, value_offsets)))
        headers = list(map(names, ctypes.string_at(result.headers,
                                                   result.headers_length).split(b"\x1f")))
        lists = list(map(fields.__getitem__, map(slice, first_fields, end_fields)))
        log = "" if self._protocol_log else None
        batch = list(map(_make_message, zip(
            lists, map(_IS_DECODED.__getitem__, flags), repeat(log), headers,
            map(base.__add__, offsets), lengths, map(_IS_COMPLETE.__getitem__, flags),
            repeat(None))))
        pieces = (_columns(result.pieces, result.piece_count, _native.PIECE_NUMBERS)
                  if result.piece_count else [])
        for i, flag in enumerate(flags):
            if not flag & _ONLY_VALUES:
                batch[i] = self._mended(batch[i], blob, result, i, pieces)
        messages.extend(batch)

    def _field_places(self, base: int) -> Tuple[Iterable[int], Iterable[int], memoryview]:
        """Where the fields of the last call stand, from the start of the
        input given, and the lengths of their raw values."""
        places, error = _native.DecodePlaces(), _native.Error()
        # Not through call(): an exception of field_name waits for the
        # messages it leaves decoded.
        status = lib.vu_decoder_get_places(self._handle, byref(places), byref(error))
        if status != _native.OK:
            raise error_for(status, error.message.decode("utf-8", "replace"))
        id_offsets, _, value_offsets, raw_lengths = _columns(places.fields, places.field_count,
                                                             _native.FIELD_PLACE_NUMBERS)
        return map(base.__add__, id_offsets), map(base.__add__, value_offsets), raw_lengths

    def _mended(self, message: Message, blob: bytes, result: Any, index: int,
                pieces: List[memoryview]) -> Message:
        """A message with a field that is not a full value, an error or a log;
        `pieces` are the columns of the call's pieces."""
        numbers = _columns(result.messages + 4 * _native.MESSAGE_NUMBERS * index, 1,
                           _native.MESSAGE_NUMBERS)
        (_, _, _, _, _, first, end, section, error_offset, reason_start, reason_end, log_start,
         log_end) = [column[0] for column in numbers]
        fields = message.fields
        if end > first:
            kinds, _, _, _, _, first_pieces, end_pieces = _columns(
                result.fields + 4 * _native.FIELD_NUMBERS * first, end - first,
                _native.FIELD_NUMBERS)
            for i, kind in enumerate(kinds):
                if kind == _VALUE:
                    continue
                field_id = fields[i].id
                if kind == _PIECES:
                    positions, starts, ends = (column[first_pieces[i]:end_pieces[i]]
                                               for column in pieces)
                    fields[i] = fields[i]._replace(
                        value=None, pieces=tuple(zip(positions, _texts(blob, starts, ends))))
                else:
                    fields[i] = fields[i]._replace(value=None, empty_partial_update=kind == _EMPTY)
        error = None
        if section:
            error = DecodeError(_SECTIONS[section], message.offset + error_offset,
                                decode_text(blob[reason_start:reason_end]))
        log = decode_text(blob[log_start:log_end]) if self._protocol_log else None
        return message._replace(error=error, protocol_log=log)


_CHUNK = 1 << 16  # bytes read from a file at a time


def decode(data: Union[Text, BinaryIO, Iterable[Text]], parser: Optional[Parser] = None,
           protocol_log: bool = False, field_name: Optional[FieldName] = None
           ) -> Iterator[Message]:
    """Decodes insert messages, yielding one Message per message:

    - bytes-like data (bytes, bytearray, memoryview) is a stream of messages,
      each ending at its FS, as the library cuts a stream; the rest after
      the last FS, if it holds a GS, is one more message that is not complete;
    - a binary file object is read as such a stream, in chunks;
    - any other iterable gives one message per item (bytes-like).

    Arguments are checked at once, before the first message is asked for.
    A field sent without bytes has the value b"", one sent with the byte 0
    the value b"\\x00". See Decoder for protocol_log and field_name."""
    decoder = Decoder(parser, protocol_log, field_name)
    if isinstance(data, (bytes, bytearray, memoryview)):
        return _decode_stream(decoder, [bytes(data)])
    if isinstance(data, str):
        raise TypeError("data must be bytes-like, a binary file or an iterable of messages, "
                        "not str")
    if isinstance(data, io.TextIOBase):
        raise TypeError("data must be a binary file, not a text file")
    read: Any = getattr(data, "read", None)
    if callable(read):
        return _decode_stream(decoder, iter(lambda: _chunk(read), b""))
    try:
        items = iter(data)
    except TypeError:
        raise TypeError("data must be bytes-like, a binary file or an iterable of messages, "
                        "not %s" % type(data).__name__) from None
    return _decode_items(decoder, items)


def _chunk(read: Callable[[int], Any]) -> bytes:
    chunk = read(_CHUNK)
    if chunk is None:
        return b""
    return text(chunk, "the file's data")


def _decode_stream(decoder: Decoder, chunks: Iterable[bytes]) -> Iterator[Message]:
    with decoder:
        for chunk in chunks:
            # In slices, so that few messages wait to be taken at a time.
            for start in range(0, len(chunk), _CHUNK):
                yield from decoder.feed(chunk[start:start + _CHUNK])
        yield from decoder.finish()


def _decode_items(decoder: Decoder, items: Iterator[Any]) -> Iterator[Message]:
    offset = 0
    with decoder:
        for item in items:
            data = text(item, "message")
            decoder._offset = offset
            messages = decoder._decode(data, True)[:1]
            if not messages:
                # No GS: nothing to decode, which is no error.
                messages = [Message([], True, "" if decoder._protocol_log else None, "", offset,
                                    len(data), b"\x1c" in data, None)]
            decoder._pending = bytearray()
            offset += len(data)
            yield messages[0]
