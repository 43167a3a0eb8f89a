"""The market data directory, the field dictionary and the partial-update
list: process-wide objects of the library."""

import ctypes
import enum
from ctypes import byref, c_int, c_int32, c_void_p
from typing import (Any, Callable, Dict, Iterator, List, NamedTuple, Optional, Sized, Tuple,
                    Union)

from . import _native
from ._errors import (ClosedError, ConfigurationFileError, DictionaryFileError, MissingFileError,
                      Status, error_for)
from ._native import lib
from ._support import (INT32, Text, call, callable_or_none, guarded, integer,
                       raise_deferred, text, text_at, text_result)


def setup(directory: Text) -> None:
    """Sets the market data directory, once per process: the first non-empty
    directory is kept, later calls change nothing. A directory that does not
    exist, or a file, raises ConfigurationFileError and is not kept."""
    data = text(directory, "directory")
    call(lib.vu_setup, data, len(data))


def use_custom_file_names(dictionary: Optional[Text] = None,
                          partial_list: Optional[Text] = None) -> None:
    """Names the files that the dictionary and the partial-update list read
    when they are next created."""
    if dictionary is not None:
        data = text(dictionary, "dictionary")
        call(lib.vu_dictionary_use_custom_file_name, data, len(data))
    if partial_list is not None:
        data = text(partial_list, "partial_list")
        call(lib.vu_partial_list_use_custom_file_name, data, len(data))


def _reading_error(file: int, status: int, message: str) -> BaseException:
    """The exception for an _instance call's failure to read `file` (a
    FILE_ value): the path and the line as the library tells them."""
    reading = _native.Reading()
    path = text_result(lib.vu_last_reading, file, ctypes.byref(reading)) or None
    line = reading.line or None
    if status == Status.ERROR_CONVERSION:
        return DictionaryFileError(message, path, line)
    if reading.outcome in (_native.READING_NO_DIRECTORY, _native.READING_MISSING):
        return MissingFileError(message, path)
    return ConfigurationFileError(message, path, line)


# The handles of the objects created since the last destroy_ call, by name:
# a later re-reading's fault is told by reread(), not by the next getter.
_known: Dict[str, int] = {}


def _instance(name: str, create: Any, file: int, destroy: Any) -> int:
    """Creates or finds a process-wide object. A reading that did not take
    the whole file raises, naming the path and the line, and the object is
    discarded, so that the next call reads the file again."""
    handle, error = c_void_p(), _native.Error()
    status = create(byref(handle), byref(error))
    raise_deferred()
    message = error.message.decode("utf-8", "replace")
    if status == Status.ERROR_FILE and handle.value and handle.value == _known.get(name):
        return handle.value
    if status in (Status.ERROR_FILE, Status.ERROR_CONVERSION):
        failure = _reading_error(file, status, message)
        destroy()
        raise failure
    if status != _native.OK:
        raise error_for(status, message)
    _known[name] = handle.value or 0
    return _known[name]


# ---- Field dictionary -------------------------------------------------------

class FieldType(enum.IntEnum):
    """Field types (VU_TYPE_ constants of the C header). A type's keyword in
    the dictionary file comes from the library: keyword and from_keyword."""
    ALPHANUMERIC = 0
    INTEGER = 1
    PRICE = 2
    DATE = 3
    TIME = 4
    TIME_SECONDS = 5
    ENUMERATED = 6
    UNDEFINED = 7

    @property
    def keyword(self) -> str:
        """The type's keyword as the dictionary file writes it, "PRICE";
        "UNDEFINED" for UNDEFINED."""
        name: bytes = lib.vu_type_name(self.value)
        return name.decode("ascii")

    @classmethod
    def from_keyword(cls, keyword: Text) -> "FieldType":
        """The type whose keyword is exactly `keyword` (case-sensitive, the
        whole text); UNDEFINED for any other text, as the dictionary file
        reads a type word."""
        data, result = text(keyword, "keyword"), c_int()
        call(lib.vu_type_from_name, data, len(data), byref(result))
        return cls(result.value)


def field_type(value: int) -> Union[FieldType, int]:
    try:
        return FieldType(value)
    except ValueError:
        return value


class Field(NamedTuple):
    """A field's record in the dictionary."""
    name: str
    dde_name: str
    fid: int
    ripple_field: str
    type: Union[FieldType, int]
    length: int
    page_row: int
    page_width: int


def _field(record: _native.Field) -> Field:
    return Field(text_at(record.name, record.name_length),
                 text_at(record.dde_name, record.dde_name_length), record.fid,
                 text_at(record.ripple_field, record.ripple_field_length),
                 field_type(record.type), record.length, record.page_row, record.page_width)


Key = Union[str, bytes, bytearray, memoryview, int]

# Each destroy_ call starts a new generation: objects of an older one are stale.
_generations = {"dictionary": 0, "partial_list": 0}


class _ProcessWide(Sized):
    """An object over one of the library's process-wide objects, `_name`
    (its getter, "dictionary" or "partial_list"): stale once destroy_<_name>()
    has destroyed it, and then raising ClosedError."""

    _name: str
    _handle: int
    _generation: int

    def _adopt(self, create: Any, file: int, destroy: Any) -> None:
        self._handle = _instance(self._name, create, file, destroy)
        self._generation = _generations[self._name]

    def _stale(self) -> bool:
        return self._generation != _generations[self._name]

    def _live(self) -> int:
        if self._stale():
            raise ClosedError("this %s was destroyed by destroy_%s(); call %s() for the "
                              "current one" % (type(self).__name__, self._name, self._name))
        return self._handle

    def __repr__(self) -> str:
        if self._stale():
            return "<vellineutils.%s (destroyed)>" % type(self).__name__
        return "<vellineutils.%s of %d fields>" % (type(self).__name__, len(self))


class Dictionary(_ProcessWide):
    """The process-wide field dictionary; Dictionary() is dictionary(). A key
    is a field's name (exact) or its FID (int). Every lookup has a fixed
    answer for a field that is not held, as in the library. After
    destroy_dictionary() the object raises ClosedError."""

    _name = "dictionary"

    def __init__(self) -> None:
        self._adopt(lib.vu_dictionary_instance, _native.FILE_DICTIONARY, destroy_dictionary)

    def _by_key(self, lookup: str, key: Key, *results: Any) -> None:
        handle = self._live()
        if isinstance(key, (str, bytes, bytearray, memoryview)):
            name = text(key, "key")
            call(getattr(lib, "vu_dictionary_%s_by_name" % lookup), handle, name, len(name),
                 *results)
        else:
            fid = integer(key, "key", INT32)
            call(getattr(lib, "vu_dictionary_%s_by_fid" % lookup), handle, fid, *results)

    def _text_by_key(self, lookup: str, key: Key) -> str:
        handle = self._live()
        if isinstance(key, (str, bytes, bytearray, memoryview)):
            name = text(key, "key")
            return text_result(getattr(lib, "vu_dictionary_%s_by_name" % lookup), handle, name,
                               len(name))
        fid = integer(key, "key", INT32)
        return text_result(getattr(lib, "vu_dictionary_%s_by_fid" % lookup), handle, fid)

    def fid(self, name: Text, name_only: bool = False) -> int:
        """The FID of a name; for a name not held 0, or with name_only false
        the number the text begins with."""
        data, fid = text(name, "name"), c_int32()
        call(lib.vu_dictionary_lookup_fid, self._live(), data, len(data), int(bool(name_only)),
             byref(fid))
        return fid.value

    def fid_str(self, name: Text, name_only: bool = False) -> str:
        data = text(name, "name")
        return text_result(lib.vu_dictionary_lookup_fid_str, self._live(), data, len(data),
                           int(bool(name_only)))

    def name(self, fid: int) -> str:
        """The field's name; the FID as decimal text for a field not held."""
        return text_result(lib.vu_dictionary_lookup_name, self._live(),
                           integer(fid, "fid", INT32))

    def type(self, key: Key) -> Union[FieldType, int]:
        result = c_int()
        self._by_key("lookup_type", key, byref(result))
        return field_type(result.value)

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

    def find(self, key: Text) -> Optional[Field]:
        """The record of the field that a key names, by the rule of every
        face of the library: the field of that name, or else, when the key
        is an FID written in decimal and nothing more ("022", not "22x" or
        "+22"), the field of that FID. None when neither is held."""
        data, found, record = text(key, "key"), c_int(), _native.Field()
        call(lib.vu_dictionary_find_field, self._live(), data, len(data), byref(found),
             byref(record))
        return _field(record) if found.value else None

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

    def _walk(self, visit: Callable[[Any], None]) -> None:
        def visitor(user_data: Any, record: Any) -> int:
            visit(record)
            return 0
        call(lib.vu_dictionary_for_each, self._live(), _native.FIELD_VISITOR(visitor), None)

    def __iter__(self) -> Iterator[Field]:
        """The fields of the FID index, in its own order."""
        fields: List[Field] = []
        self._walk(lambda record: fields.append(_field(record.contents)))
        return iter(fields)

    def __len__(self) -> int:
        """The number of fields, counted without building their records."""
        count = [0]

        def visit(record: Any) -> None:
            count[0] += 1
        self._walk(visit)
        return count[0]


def dictionary() -> Dictionary:
    """The process-wide dictionary; the first call reads its file. A missing
    directory or file raises MissingFileError (a FileNotFoundError), a file
    the library cannot read ConfigurationFileError, a line without its
    numbers DictionaryFileError, and a line too long, left out,
    ConfigurationFileError: each naming the path (``filename``) and the line
    (``line``); in every case the next call reads the file again."""
    return Dictionary()


def destroy_dictionary() -> None:
    """Discards the dictionary: Dictionary objects obtained before raise
    ClosedError, and the next dictionary() reads the file anew."""
    lib.vu_dictionary_destroy_instance()
    _generations["dictionary"] += 1
    _known.pop("dictionary", None)


# ---- Partial-update list ----------------------------------------------------

NameCallback = Callable[[str], Any]


class PartialList(_ProcessWide):
    """The process-wide list of the fields that may be updated partially;
    PartialList() is partial_list(). After destroy_partial_list() the object
    raises ClosedError."""

    _name = "partial_list"

    def __init__(self) -> None:
        self._adopt(lib.vu_partial_list_instance, _native.FILE_PARTIAL_LIST,
                    destroy_partial_list)

    def is_partial(self, name: Text) -> bool:
        data, result = text(name, "name"), c_int()
        call(lib.vu_partial_list_is_partial, self._live(), data, len(data), byref(result))
        return bool(result.value)

    __contains__ = is_partial

    def items(self) -> List[Tuple[str, int]]:
        """(name, number of the reading that last read it), in the list's own
        order."""
        entries: List[Tuple[str, int]] = []

        def visit(user_data: Any, name: Any, length: int, parse_number: int) -> int:
            entries.append((text_at(name, length), parse_number))
            return 0

        call(lib.vu_partial_list_for_each, self._live(), _native.PARTIAL_VISITOR(visit), None)
        return entries

    def __iter__(self) -> Iterator[str]:
        return iter([name for name, _ in self.items()])

    def __len__(self) -> int:
        return len(self.items())

    def reread(self) -> bool:
        """Reads the file again, telling the notifier what came and went;
        False when the reading could not start (nothing changes then). An
        exception raised by the notifier is raised here once the reading is
        done."""
        result = c_int()
        call(lib.vu_partial_list_parse_file, self._live(), byref(result))
        return bool(result.value)

    def set_notifier(self, on_added: Optional[NameCallback] = None,
                     on_removed: Optional[NameCallback] = None) -> None:
        """Attaches a notifier made of the two callables, each given a field
        name, and reports every name in the list to on_added. With neither
        callable the notifier is detached. An exception raised by a callable
        is raised by the call that ran it (this one, or reread())."""
        callable_or_none(on_added, "on_added")
        callable_or_none(on_removed, "on_removed")
        _notifier.attach(self._live(), on_added, on_removed)


class _Notifier:
    """The one notifier the package keeps attached, with its callbacks kept
    alive for as long as the library may call them."""

    def __init__(self) -> None:
        self.handle: Optional[int] = None
        self.callbacks: Any = None

    def attach(self, list_handle: int, on_added: Optional[NameCallback],
               on_removed: Optional[NameCallback]) -> None:
        old = self.handle
        self.handle, self.callbacks = None, None
        if on_added or on_removed:
            self.callbacks = (self._callback(on_added), self._callback(on_removed))
            handle = c_void_p()
            call(lib.vu_notifier_create, self.callbacks[0], self.callbacks[1], None,
                 byref(handle))
            self.handle = handle.value
        try:
            call(lib.vu_partial_list_set_notifier, list_handle, self.handle)
        finally:
            if old:
                lib.vu_notifier_destroy(old)

    def forget(self) -> None:
        # The library drops the notifier with the list that held it.
        if self.handle:
            lib.vu_notifier_destroy(self.handle)
        self.handle, self.callbacks = None, None

    @staticmethod
    def _callback(function: Optional[NameCallback]) -> Any:
        if function is None:
            return _native.NAME_CALLBACK()
        notify = function

        def on_name(user_data: Any, name: Any, length: int) -> None:
            notify(text_at(name, length))
        return _native.NAME_CALLBACK(guarded(on_name, None))


_notifier = _Notifier()


def partial_list() -> PartialList:
    """The process-wide partial-update list; the first call reads its file.
    A file that cannot be read, or a line too long, raises as dictionary()
    does; the next call reads the file again."""
    return PartialList()


def destroy_partial_list() -> None:
    """Discards the list (without notifications) and its notifier: PartialList
    objects obtained before raise ClosedError."""
    lib.vu_partial_list_destroy_instance()
    _notifier.forget()
    _generations["partial_list"] += 1
    _known.pop("partial_list", None)
    raise_deferred()
