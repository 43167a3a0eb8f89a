"""Page and record images: a page, and a record, as subscribers see them."""

import ctypes
import enum
from ctypes import byref, c_int, c_void_p
from typing import Any, Iterable, List, NamedTuple, Optional, Tuple

from . import _native
from ._config import Dictionary, dictionary
from ._feed import Parser, given_parser
from ._native import lib
from ._support import UINT32, Handle, Text, call, integer, piece_array, pointer, text, text_at


class Applied(enum.IntEnum):
    """What applying an update did (VU_ constants of the C header)."""
    APPLIED = 0
    APPLIED_CUT = 1
    NO_SUCH_ROW = 2


Pieces = Iterable[Tuple[int, Text]]


def _given_dictionary(fields: Optional[Dictionary]) -> Dictionary:
    """A dictionary argument: a Dictionary, or None for dictionary()."""
    source = fields if fields is not None else dictionary()
    if not isinstance(source, Dictionary):
        raise TypeError("fields must be a Dictionary, not %s" % type(source).__name__)
    return source


class PageImage(Handle):
    """A page as its subscribers see it: `rows` rows of `width` characters,
    numbered from 1, each starting as spaces, set by a full value (a shorter
    one followed by spaces) or written by pieces (position n at the n-th
    column, 0 at the first). Bytes past a row's end are cut, never written
    elsewhere. len() is the number of rows."""

    _kind = "PageImage"
    _destroy = lib.vu_page_image_destroy

    def __init__(self, width: int, rows: int):
        handle = c_void_p()
        call(lib.vu_page_image_create, integer(width, "width", UINT32),
             integer(rows, "rows", UINT32), byref(handle))
        self._handle = handle.value

    @classmethod
    def for_width(cls, width: int, fields: Optional[Dictionary] = None) -> "PageImage":
        """As many rows of `width` as the highest row of the dictionary's
        page fields of that width."""
        source = _given_dictionary(fields)
        handle = c_void_p()
        call(lib.vu_page_image_create_for_width, source._live(),
             integer(width, "width", UINT32), byref(handle))
        image = cls.__new__(cls)
        image._handle = handle.value
        return image

    def __repr__(self) -> str:
        if self.closed:
            return "<vellineutils.%s (closed)>" % self._kind
        return "<vellineutils.%s of %d rows of %d>" % (self._kind, len(self), self.width)

    @property
    def width(self) -> int:
        return int(lib.vu_page_image_get_width(self._live()))

    def __len__(self) -> int:
        return int(lib.vu_page_image_get_row_count(self._live()))

    def row(self, row: int) -> bytes:
        """The row's bytes; IndexError for a row the image does not hold."""
        handle = self._live()
        data = lib.vu_page_image_get_row(handle, integer(row, "row", UINT32))
        if not data:
            raise IndexError("the image has rows 1 to %d, not %d" % (len(self), row))
        return ctypes.string_at(data, lib.vu_page_image_get_width(handle))

    def rows(self) -> List[bytes]:
        """Every row, the first first."""
        return [self.row(number) for number in range(1, len(self) + 1)]

    def set_row(self, row: int, value: Text) -> Applied:
        data, applied = text(value, "value"), c_int()
        call(lib.vu_page_image_set_row, self._live(), integer(row, "row", UINT32),
             pointer(data), len(data), byref(applied))
        return Applied(applied.value)

    def apply_pieces(self, row: int, pieces: Pieces) -> Applied:
        """Writes (position, data) pieces in the order given."""
        array, count, _kept = piece_array(pieces)
        applied = c_int()
        call(lib.vu_page_image_apply_pieces, self._live(), integer(row, "row", UINT32), array,
             count, byref(applied))
        return Applied(applied.value)

    def clear(self) -> None:
        """Every row back to spaces."""
        lib.vu_page_image_clear(self._live())


class _RecordPage(PageImage):
    """The page of a RecordImage: it lives as long as the record does."""

    def __init__(self, record: "RecordImage", handle: int):  # pylint: disable=super-init-not-called
        self._record = record
        self._handle = handle

    _destroy: Any = staticmethod(lambda handle: None)  # the record destroys its page

    def _live(self) -> int:
        self._record._live()
        return super()._live()


class RecordField(NamedTuple):
    """One field as a RecordImage holds it: its FID (0 when the identifier
    names none), the identifier of its first update, its latest value (a
    row field's row) and its row in the record's page (or 0)."""
    fid: int
    id: str
    value: bytes
    row: int


class RecordImage(Handle):
    """A record as a subscriber's cache holds it: the latest value of every
    field of one record, identifiers resolved by the dictionary ("ROW64_3"
    and "217" are one field). Rows of a page are held in `page`. A full
    value replaces the value (the decoder's empty value, one zero byte,
    empties it); a piece replaces the value's bytes from its column; an
    empty partial update changes nothing. len() is the number of fields.
    After destroy_dictionary() the image raises ClosedError."""

    _kind = "RecordImage"
    _destroy = lib.vu_record_image_destroy

    def __init__(self, fields: Optional[Dictionary] = None):
        source = _given_dictionary(fields)
        self._dictionary = source
        handle = c_void_p()
        call(lib.vu_record_image_create, source._live(), byref(handle))
        self._handle = handle.value

    def _live(self) -> int:
        handle = super()._live()
        self._dictionary._live()
        return handle

    def __repr__(self) -> str:
        if self.closed:
            return "<vellineutils.RecordImage (closed)>"
        return "<vellineutils.RecordImage of %d fields>" % len(self)

    def __len__(self) -> int:
        return int(lib.vu_record_image_get_field_count(self._live()))

    def apply_insert(self, message: Text, parser: Optional[Parser] = None) -> bool:
        """Decodes one insert message and applies its fields in order (the
        header is not read); whether it decoded. After a decode error the
        fields applied before it stand."""
        feed = given_parser(parser)
        data, decoded = text(message, "message"), c_int()
        call(lib.vu_record_image_apply_insert, self._live(), feed._live(), pointer(data),
             len(data), byref(decoded))
        return bool(decoded.value)

    def apply_value(self, field_id: Text, value: Text) -> Applied:
        name, data, applied = text(field_id, "field_id"), text(value, "value"), c_int()
        call(lib.vu_record_image_apply_value, self._live(), name, len(name), pointer(data),
             len(data), byref(applied))
        return Applied(applied.value)

    def apply_pieces(self, field_id: Text, pieces: Pieces) -> Applied:
        """A partial update of (position, data) pieces; none is an empty one."""
        name = text(field_id, "field_id")
        array, count, _kept = piece_array(pieces)
        applied = c_int()
        call(lib.vu_record_image_apply_pieces, self._live(), name, len(name), array, count,
             byref(applied))
        return Applied(applied.value)

    @property
    def fields(self) -> List[RecordField]:
        """The fields in the order of their first update."""
        handle, record = self._live(), _native.RecordField()
        result = []
        for index in range(lib.vu_record_image_get_field_count(handle)):
            call(lib.vu_record_image_get_field, handle, index, byref(record))
            result.append(_record_field(record))
        return result

    def get(self, field_id: Text) -> Optional[RecordField]:
        """The field that the identifier resolves to, or None while it has
        no value."""
        name, found, record = text(field_id, "field_id"), c_int(), _native.RecordField()
        call(lib.vu_record_image_find_field, self._live(), name, len(name), byref(found),
             byref(record))
        return _record_field(record) if found.value else None

    @property
    def page(self) -> Optional[PageImage]:
        """The record's page, None while no row field has been updated."""
        handle = lib.vu_record_image_get_page(self._live())
        return _RecordPage(self, handle) if handle else None

    @property
    def cut_count(self) -> int:
        """The full values and pieces cut at a row's end so far."""
        return int(lib.vu_record_image_get_cut_count(self._live()))


def _record_field(record: Any) -> RecordField:
    return RecordField(record.fid, text_at(record.id, record.id_length),
                       ctypes.string_at(record.value, record.value_length)
                       if record.value_length else b"", record.row)
