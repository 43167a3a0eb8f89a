"""The insert encoder, page row updates and the page row sanitizer."""

import ctypes
from ctypes import byref, c_int, c_size_t, c_void_p
from typing import Any, Iterable, NamedTuple, Optional, Tuple, Union, overload

from ._errors import EncoderRefusal, Status, VellineError
from ._feed import DecodedField, Parser
from ._native import lib
from ._support import Handle, Text, call, piece_array, pointer, text

Piece = Tuple[int, Text]
Pieces = Iterable[Piece]
FieldSpec = Union[DecodedField, Tuple[Text, Union[Text, Pieces]]]
_TEXT_TYPES = (str, bytes, bytearray, memoryview)


def _field_name(index: Optional[int]) -> str:
    return "a field" if index is None else "fields[%d]" % index


def split_field(field: object, index: Optional[int] = None) -> Tuple[Any, Any, bool]:
    """A field as Encoder.encode takes it: its identifier, its value or
    pieces, and whether that is a full value. `index` is its place in the
    parameter `fields`, for the TypeError of anything else."""
    content: Any
    if isinstance(field, DecodedField):
        field_id, content = field.id, (field.value if field.value is not None else field.pieces)
    elif isinstance(field, tuple) and len(field) == 2:
        field_id, content = field
    else:
        raise TypeError("%s must be a DecodedField or an (id, value or pieces) pair, not %r"
                        % (_field_name(index), field))
    is_value = isinstance(content, _TEXT_TYPES)
    if not is_value and not hasattr(content, "__iter__"):
        raise TypeError("%s: a value must be str or bytes-like (bytes, bytearray, memoryview), "
                        "pieces an iterable of (position, data) pairs, not %s"
                        % (_field_name(index), type(content).__name__))
    return field_id, content, is_value


class Encoder(Handle):
    """Writes insert messages for the dialect of a parser that decode, with
    the same parser, to exactly the fields they were built from. Runs of one
    byte are compressed unless `compression` is false. An empty value
    (b"") is written as no byte at all and a value b"\\x00" as that byte:
    each decodes as it was given."""

    _kind = "Encoder"
    _destroy = lib.vu_encoder_destroy

    def __init__(self, parser: Parser, compression: bool = True):
        if not isinstance(parser, Parser):
            raise TypeError("parser must be a Parser, not %s" % type(parser).__name__)
        handle = c_void_p()
        call(lib.vu_encoder_create, parser._live(), byref(handle))
        self._handle = handle.value
        self._dialect = repr(parser).split("(", 1)[1].rstrip(")")
        self.compression = compression

    def __repr__(self) -> str:
        if self.closed:
            return "<vellineutils.Encoder (closed)>"
        return "<vellineutils.Encoder compression=%s, %s>" % (self.compression, self._dialect)

    @property
    def compression(self) -> bool:
        return bool(lib.vu_encoder_get_compression(self._live()))

    @compression.setter
    def compression(self, value: bool) -> None:
        lib.vu_encoder_set_compression(self._live(), int(bool(value)))

    def _call(self, function: object, *args: object) -> None:
        handle = self._live()
        try:
            call(function, handle, *args)
        except VellineError as error:
            if error.status != Status.ERROR_REFUSED:
                raise
            raise EncoderRefusal(str(error), lib.vu_encoder_get_refusal(handle)) from None

    def begin(self, header: Text) -> None:
        data = text(header, "header")
        self._call(lib.vu_encoder_begin_insert, data, len(data))

    def add_value(self, field_id: Text, value: Text) -> None:
        name, data = text(field_id, "field_id"), text(value, "value")
        self._call(lib.vu_encoder_add_field_value, name, len(name), pointer(data), len(data))

    def add_partial_update(self, field_id: Text, pieces: Pieces) -> None:
        """Pieces (position, data) in the order given, positions counting
        columns from 1 (0 to 99, else the encoder refuses); none is an empty
        partial update."""
        name = text(field_id, "field_id")
        array, count, _kept = piece_array(pieces)
        self._call(lib.vu_encoder_add_field_partial_update, name, len(name), array, count)

    def end(self) -> bytes:
        """Ends the message and returns its bytes."""
        self._call(lib.vu_encoder_end_insert)
        length = c_size_t()
        data = lib.vu_encoder_get_data(self._live(), byref(length))
        return ctypes.string_at(data, length.value)

    def encode(self, header: Text, fields: Iterable[FieldSpec]) -> bytes:
        """One whole message. A field is a DecodedField, or (id, value) with a
        text value, or (id, pieces) with a sequence of (position, data)
        pairs, empty for an empty partial update."""
        self.begin(header)
        for index, field in enumerate(fields):
            field_id, content, is_value = split_field(field, index)
            if is_value:
                self.add_value(field_id, content)
            else:
                self.add_partial_update(field_id, content)
        return self.end()


class PageUpdate(NamedTuple):
    """The cheapest update of a row: kind "unchanged", "full" (send the new
    row) or "pieces" (send `pieces`, (column from 1, data) pairs), and the
    bytes the value takes as written."""
    kind: str
    pieces: Tuple[Tuple[int, bytes], ...]
    cost: int


_ROW_KINDS = {0: "unchanged", 1: "full", 2: "pieces"}


def page_update(old: Text, new: Text, parser_or_encoder: Union[Parser, Encoder, None] = None,
                pieces_allowed: bool = True) -> PageUpdate:
    """Chooses between nothing, the full row and pieces, with the costs of an
    encoder (by default one for `Parser()` with compression). Pieces only when
    pieces_allowed (the field may be updated partially)."""
    old_data, new_data = text(old, "old"), text(new, "new")
    if isinstance(parser_or_encoder, Encoder):
        encoder = parser_or_encoder
    elif parser_or_encoder is None or isinstance(parser_or_encoder, Parser):
        encoder = Encoder(parser_or_encoder or Parser())
    else:
        raise TypeError("parser_or_encoder must be a Parser, an Encoder or None, not %s"
                        % type(parser_or_encoder).__name__)
    handle = c_void_p()
    call(lib.vu_page_row_update_create, byref(handle))
    try:
        kind = c_int()
        call(lib.vu_page_row_update_choose, handle, encoder._live(), pointer(old_data),
             len(old_data), pointer(new_data), len(new_data), int(bool(pieces_allowed)),
             byref(kind))
        count = c_size_t()
        pieces = lib.vu_page_row_update_get_pieces(handle, byref(count))
        result = tuple((pieces[i].position,
                        new_data[pieces[i].position - 1:pieces[i].position - 1 + pieces[i].length])
                       for i in range(count.value))
        return PageUpdate(_ROW_KINDS[kind.value], result, lib.vu_page_row_update_get_cost(handle))
    finally:
        lib.vu_page_row_update_destroy(handle.value)


class SanitizedText(str):
    """A sanitized row given as str: the row itself, and `changed`, whether
    the sanitizer changed it."""
    changed: bool


class SanitizedBytes(bytes):
    """A sanitized row given as bytes-like: the row itself, and `changed`,
    whether the sanitizer changed it."""
    changed: bool


@overload
def sanitize(row: str, page: Text = "") -> SanitizedText: ...
@overload
def sanitize(row: Union[bytes, bytearray, memoryview], page: Text = "") -> SanitizedBytes: ...


def sanitize(row: Text, page: Text = "") -> Union[SanitizedText, SanitizedBytes]:
    """The row made fit for a 64x14 page: lower-case letters upper-cased,
    every other byte outside 0x20 to 0x60 and '~' replaced by '?' (a
    character of several UTF-8 bytes becomes one '?' per byte). The result
    is the row (str for a str row, else bytes) with `changed` telling whether
    anything changed. `page` names the page in the warning that the first
    such row of the process logs."""
    data, page_data = text(row, "row"), text(page, "page")
    buffer = ctypes.create_string_buffer(data, len(data) + 1)
    changed = c_int()
    call(lib.vu_sanitize_quarn_row, buffer, len(data), page_data, len(page_data), byref(changed))
    raw = buffer.raw[:len(data)]
    result: Union[SanitizedText, SanitizedBytes]
    result = SanitizedText(raw.decode("ascii")) if isinstance(row, str) else SanitizedBytes(raw)
    result.changed = bool(changed.value)
    return result
