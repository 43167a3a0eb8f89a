"""Loading the library and declaring the functions of its C interface."""

import ctypes
import ctypes.util
import os
import sys
from typing import Any, Dict, List, Tuple

from ctypes import (CFUNCTYPE, POINTER, Structure, c_char, c_char_p, c_int, c_int32, c_int64,
                    c_size_t, c_ubyte, c_uint16, c_uint32, c_uint64, c_void_p)

ENVIRONMENT_VARIABLE = "VELLINEUTILS_LIBRARY"
VERSION = "1.1.0"

OK = 0
ERROR_BUFFER = 2
ERROR_MEMORY = 3
ERROR_MESSAGE_SIZE = 512


class Error(Structure):
    _fields_ = [("status", c_int), ("message", c_char * ERROR_MESSAGE_SIZE)]


class Field(Structure):
    _fields_ = [("name", c_void_p), ("name_length", c_size_t),
                ("dde_name", c_void_p), ("dde_name_length", c_size_t),
                ("fid", c_int32),
                ("ripple_field", c_void_p), ("ripple_field_length", c_size_t),
                ("type", c_int), ("length", c_int32),
                ("page_row", c_int32), ("page_width", c_int32)]


class Reading(Structure):
    _fields_ = [("outcome", c_int), ("line", c_uint64), ("lines_left_out", c_uint64)]


# vu_last_reading's files and outcomes.
FILE_DICTIONARY, FILE_PARTIAL_LIST = 0, 1
READING_NONE, READING_READ, READING_NO_DIRECTORY, READING_MISSING = 0, 1, 2, 3
READING_NOT_REGULAR, READING_UNREADABLE, READING_LINE_ERROR = 4, 5, 6


class Position(Structure):
    _fields_ = [("position_offset", c_uint32), ("position_length", c_uint32),
                ("data_offset", c_uint32), ("data_length", c_uint32)]


BYTES: Any = POINTER(c_ubyte)

LOG_SINK: Any = CFUNCTYPE(None, c_void_p, c_int, POINTER(c_char), c_size_t)
CLOCK: Any = CFUNCTYPE(c_int64, c_void_p)
FIELD_VISITOR: Any = CFUNCTYPE(c_int, c_void_p, POINTER(Field))
PARTIAL_VISITOR: Any = CFUNCTYPE(c_int, c_void_p, POINTER(c_char), c_size_t, c_uint32)
NAME_CALLBACK: Any = CFUNCTYPE(None, c_void_p, POINTER(c_char), c_size_t)
ON_FIELD_ID: Any = CFUNCTYPE(None, c_void_p, c_void_p, POINTER(c_char), c_size_t)
ON_FIELD_VALUE: Any = CFUNCTYPE(None, c_void_p, c_void_p, BYTES, c_size_t)
ON_FIELD_PARTIAL_UPDATE: Any = CFUNCTYPE(None, c_void_p, c_void_p, BYTES, c_uint32, c_size_t)
ON_FIELD_EMPTY_PARTIAL_UPDATE: Any = CFUNCTYPE(None, c_void_p, c_void_p)
# The name is returned as a plain address, so that the buffer it points to
# stays owned by Python.
LOOKUP_FIELD_NAME: Any = CFUNCTYPE(c_void_p, c_void_p, c_void_p, POINTER(c_char), c_size_t,
                              POINTER(c_size_t))


class Piece(Structure):
    _fields_ = [("position", c_uint32), ("data", BYTES), ("length", c_size_t)]


class RowPiece(Structure):
    _fields_ = [("position", c_uint32), ("length", c_uint32)]


class RecordField(Structure):
    _fields_ = [("fid", c_int32), ("id", c_void_p), ("id_length", c_size_t),
                ("value", c_void_p), ("value_length", c_size_t), ("row", c_uint32)]


class CheckProblem(Structure):
    _fields_ = [("field", c_uint32), ("id", c_void_p), ("id_length", c_size_t),
                ("held", c_int), ("fid", c_int32), ("name", c_void_p), ("name_length", c_size_t),
                ("kind", c_int), ("kind_name", c_char_p), ("has_code", c_int), ("code", c_int),
                ("text", c_void_p), ("text_length", c_size_t),
                ("explanation", c_void_p), ("explanation_length", c_size_t)]


class DecodeRecords(Structure):
    _fields_ = [("messages", c_void_p), ("message_count", c_size_t),
                ("fields", c_void_p), ("field_count", c_size_t),
                ("pieces", c_void_p), ("piece_count", c_size_t),
                ("text", c_void_p), ("text_length", c_size_t), ("consumed", c_size_t),
                ("headers", c_void_p), ("headers_length", c_size_t),
                ("ids", c_void_p), ("ids_length", c_size_t),
                ("values", c_void_p), ("values_length", c_size_t), ("values_joined", c_int)]


# The numbers of a vu_decoded_message, vu_decoded_field and vu_decoded_piece.
MESSAGE_NUMBERS, FIELD_NUMBERS, PIECE_NUMBERS = 13, 7, 3


class DecodePlaces(Structure):
    _fields_ = [("messages", c_void_p), ("message_count", c_size_t),
                ("fields", c_void_p), ("field_count", c_size_t)]


MESSAGE_PLACE_NUMBERS, FIELD_PLACE_NUMBERS = 4, 4


class DecoderCallbacks(Structure):
    _fields_ = [("on_field_id", ON_FIELD_ID), ("on_field_value", ON_FIELD_VALUE),
                ("on_field_partial_update", ON_FIELD_PARTIAL_UPDATE),
                ("on_field_empty_partial_update", ON_FIELD_EMPTY_PARTIAL_UPDATE),
                ("lookup_field_name", LOOKUP_FIELD_NAME)]


_TEXT: List[Any] = [c_char_p, c_size_t]
_ERR: List[Any] = [POINTER(Error)]
_TEXT_OUT: List[Any] = [c_char_p, c_size_t, POINTER(c_size_t)]
_U16: List[Any] = [POINTER(c_uint16), c_size_t]
_DATA: List[Any] = [BYTES, c_size_t]

# name: (result type, argument types); a result of c_int is a status.
_PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    "vu_is_valid_value_explained": (c_int, _TEXT + [c_int, POINTER(c_int), POINTER(c_int)] +
                                    _TEXT_OUT + _ERR),
    # UTF-16 given as the bytes of its units.
    "vu_is_valid_value_explained_w": (c_int, [c_char_p, c_size_t, c_int, POINTER(c_int), POINTER(c_int)] +
                                      _TEXT_OUT + _ERR),
    "vu_checker_create": (c_int, [POINTER(c_void_p)] + _ERR),
    "vu_checker_destroy": (None, [c_void_p]),
    "vu_checker_set_sanitizer_warnings": (None, [c_void_p, c_int]),
    "vu_check_begin_insert": (c_int, [c_void_p] + _TEXT + _ERR),
    "vu_check_add_field_value": (c_int, [c_void_p] + _TEXT + [c_char_p, c_size_t] + _ERR),
    "vu_check_add_field_partial_update": (c_int, [c_void_p] + _TEXT + [POINTER(Piece), c_size_t] +
                                          _ERR),
    "vu_check_insert": (c_int, [c_void_p, c_void_p, c_char_p, c_size_t, POINTER(c_int)] + _ERR),
    "vu_check_problem_count": (c_size_t, [c_void_p]),
    "vu_check_inserts": (c_int, [c_void_p, c_void_p, c_void_p, c_size_t, c_int, POINTER(c_size_t),
                                 POINTER(c_size_t)] + _ERR),
    "vu_check_get_problem": (c_int, [c_void_p, c_size_t, POINTER(CheckProblem)] + _ERR),
    "vu_check_problem_offset": (c_int, [c_void_p, c_size_t, POINTER(c_size_t)] + _ERR),
    "vu_check_problems_found": (c_size_t, [c_void_p]),
    "vu_page_image_create": (c_int, [c_uint32, c_uint32, POINTER(c_void_p)] + _ERR),
    "vu_page_image_create_for_width": (c_int, [c_void_p, c_uint32, POINTER(c_void_p)] + _ERR),
    "vu_page_image_destroy": (None, [c_void_p]),
    "vu_page_image_get_width": (c_uint32, [c_void_p]),
    "vu_page_image_get_row_count": (c_uint32, [c_void_p]),
    "vu_page_image_get_row": (c_void_p, [c_void_p, c_uint32]),
    "vu_page_image_set_row": (c_int, [c_void_p, c_uint32] + _DATA + [POINTER(c_int)] + _ERR),
    "vu_page_image_apply_pieces": (c_int, [c_void_p, c_uint32, POINTER(Piece), c_size_t,
                                           POINTER(c_int)] + _ERR),
    "vu_page_image_clear": (None, [c_void_p]),
    "vu_record_image_create": (c_int, [c_void_p, POINTER(c_void_p)] + _ERR),
    "vu_record_image_destroy": (None, [c_void_p]),
    "vu_record_image_apply_insert": (c_int, [c_void_p, c_void_p] + _DATA + [POINTER(c_int)] +
                                     _ERR),
    "vu_record_image_apply_value": (c_int, [c_void_p] + _TEXT + _DATA + [POINTER(c_int)] + _ERR),
    "vu_record_image_apply_pieces": (c_int, [c_void_p] + _TEXT + [POINTER(Piece), c_size_t,
                                                                  POINTER(c_int)] + _ERR),
    "vu_record_image_get_field_count": (c_size_t, [c_void_p]),
    "vu_record_image_get_field": (c_int, [c_void_p, c_size_t, POINTER(RecordField)] + _ERR),
    "vu_record_image_find_field": (c_int, [c_void_p] + _TEXT + [POINTER(c_int),
                                                                POINTER(RecordField)] + _ERR),
    "vu_record_image_get_page": (c_void_p, [c_void_p]),
    "vu_record_image_get_cut_count": (ctypes.c_uint64, [c_void_p]),
    "vu_decoder_decode_records": (c_int, [c_void_p, c_void_p, c_void_p, c_size_t, c_int, c_size_t,
                                          POINTER(DecodeRecords)] + _ERR),
    "vu_decoder_get_places": (c_int, [c_void_p, POINTER(DecodePlaces)] + _ERR),
    "vu_splitter_create": (c_int, [POINTER(c_void_p)] + _ERR),
    "vu_splitter_destroy": (None, [c_void_p]),
    "vu_splitter_feed": (c_int, [c_void_p, c_void_p, c_size_t, POINTER(c_size_t), POINTER(c_int)]
                         + _ERR),
    "vu_splitter_reset": (None, [c_void_p]),
    "vu_value_error_code": (c_int, [c_char_p, c_size_t, c_int]),
    "vu_value_error_code_w": (c_int, [c_char_p, c_size_t, c_int]),
    "vu_find_invalid_value": (c_int, [c_char_p, c_void_p, c_void_p, c_size_t, POINTER(c_size_t),
                                      POINTER(c_int)] + _ERR),
    "vu_set_log_sink": (c_int, [LOG_SINK, c_void_p] + _ERR),
    "vu_set_calendar_clock": (c_int, [CLOCK, c_void_p] + _ERR),
    "vu_setup": (c_int, _TEXT + _ERR),
    "vu_last_reading": (c_int, [c_int, POINTER(Reading)] + _TEXT_OUT + _ERR),
    "vu_dictionary_use_custom_file_name": (c_int, _TEXT + _ERR),
    "vu_partial_list_use_custom_file_name": (c_int, _TEXT + _ERR),
    "vu_dictionary_instance": (c_int, [POINTER(c_void_p)] + _ERR),
    "vu_dictionary_destroy_instance": (None, []),
    "vu_dictionary_lookup_fid": (c_int, [c_void_p] + _TEXT + [c_int, POINTER(c_int32)] + _ERR),
    "vu_dictionary_lookup_fid_str": (c_int, [c_void_p] + _TEXT + [c_int] + _TEXT_OUT + _ERR),
    "vu_dictionary_lookup_name": (c_int, [c_void_p, c_int32] + _TEXT_OUT + _ERR),
    "vu_dictionary_for_each": (c_int, [c_void_p, FIELD_VISITOR, c_void_p] + _ERR),
    "vu_dictionary_find_field": (c_int, [c_void_p] + _TEXT + [POINTER(c_int), POINTER(Field)] +
                                 _ERR),
    "vu_type_name": (c_char_p, [c_int]),
    "vu_type_from_name": (c_int, _TEXT + [POINTER(c_int)] + _ERR),
    "vu_section_name": (c_char_p, [c_int]),
    "vu_partial_list_instance": (c_int, [POINTER(c_void_p)] + _ERR),
    "vu_partial_list_destroy_instance": (None, []),
    "vu_partial_list_is_partial": (c_int, [c_void_p] + _TEXT + [POINTER(c_int)] + _ERR),
    "vu_partial_list_parse_file": (c_int, [c_void_p, POINTER(c_int)] + _ERR),
    "vu_partial_list_for_each": (c_int, [c_void_p, PARTIAL_VISITOR, c_void_p] + _ERR),
    "vu_notifier_create": (c_int, [NAME_CALLBACK, NAME_CALLBACK, c_void_p,
                                   POINTER(c_void_p)] + _ERR),
    "vu_notifier_destroy": (None, [c_void_p]),
    "vu_partial_list_set_notifier": (c_int, [c_void_p, c_void_p] + _ERR),
    "vu_is_valid_value": (c_int, _TEXT + [c_int, POINTER(c_int), POINTER(c_int)] + _ERR),
    "vu_is_valid_value_w": (c_int, _U16 + [c_int, POINTER(c_int), POINTER(c_int)] + _ERR),
    "vu_parser_create": (c_int, [c_ubyte] * 5 + [POINTER(c_void_p)] + _ERR),
    "vu_parser_destroy": (None, [c_void_p]),
    "vu_parser_set_use_two_byte_csi": (None, [c_void_p, c_int]),
    "vu_parser_is_partial_update": (c_int, [c_void_p] + _DATA + [c_int, POINTER(c_int)] + _ERR),
    "vu_parser_get_partial_update_positions": (
        c_int, [c_void_p] + _DATA + [POINTER(Position), c_size_t, POINTER(c_size_t)] + _ERR),
    "vu_parser_expand_compressed_octets": (
        c_int, [c_void_p] + _DATA + [BYTES, c_size_t, POINTER(c_size_t)] + _ERR),
    "vu_decoder_create": (c_int, [POINTER(DecoderCallbacks), c_void_p, POINTER(c_void_p)] + _ERR),
    "vu_decoder_destroy": (None, [c_void_p]),
    "vu_decoder_parse_insert": (c_int, [c_void_p, c_void_p] + _DATA + [POINTER(c_int)] + _ERR),
    "vu_decoder_abort_parsing": (None, [c_void_p]),
    "vu_decoder_enable_protocol_logging": (None, [c_void_p, c_int]),
    "vu_decoder_get_protocol_logs": (POINTER(c_char), [c_void_p, POINTER(c_size_t)]),
    "vu_encoder_create": (c_int, [c_void_p, POINTER(c_void_p)] + _ERR),
    "vu_encoder_destroy": (None, [c_void_p]),
    "vu_encoder_set_compression": (None, [c_void_p, c_int]),
    "vu_encoder_get_compression": (c_int, [c_void_p]),
    "vu_encoder_begin_insert": (c_int, [c_void_p] + _TEXT + _ERR),
    "vu_encoder_add_field_value": (c_int, [c_void_p] + _TEXT + _DATA + _ERR),
    "vu_encoder_add_field_partial_update": (c_int, [c_void_p] + _TEXT +
                                            [POINTER(Piece), c_size_t] + _ERR),
    "vu_encoder_end_insert": (c_int, [c_void_p] + _ERR),
    "vu_encoder_get_data": (BYTES, [c_void_p, POINTER(c_size_t)]),
    "vu_encoder_get_refusal": (c_int, [c_void_p]),
    "vu_page_row_update_create": (c_int, [POINTER(c_void_p)] + _ERR),
    "vu_page_row_update_destroy": (None, [c_void_p]),
    "vu_page_row_update_choose": (c_int, [c_void_p, c_void_p] + _DATA + _DATA +
                                  [c_int, POINTER(c_int)] + _ERR),
    "vu_page_row_update_get_pieces": (POINTER(RowPiece), [c_void_p, POINTER(c_size_t)]),
    "vu_page_row_update_get_cost": (c_uint32, [c_void_p]),
    "vu_sanitize_quarn_row": (c_int, [c_char_p, c_size_t] + _TEXT + [POINTER(c_int)] + _ERR),
}

# The dictionary lookups by key: each exists by name and by FID.
_LOOKUPS: List[Tuple[str, List[Any]]] = [("lookup_type", [POINTER(c_int)]),
                         ("lookup_length", [POINTER(c_int32)]),
                         ("lookup_ripple_field_fid", [POINTER(c_int32)]),
                         ("field_exists", [POINTER(c_int)]),
                         ("is_page_field", [POINTER(c_int)]),
                         ("get_page_field_data",
                          [POINTER(c_int), POINTER(c_int32), POINTER(c_int32)]),
                         ("get_item", [POINTER(c_int), POINTER(Field)]),
                         ("lookup_dde_name", _TEXT_OUT),
                         ("lookup_ripple_field_name", _TEXT_OUT)]
for _lookup, _result in _LOOKUPS:
    _PROTOTYPES["vu_dictionary_%s_by_name" % _lookup] = (c_int, [c_void_p] + _TEXT + _result + _ERR)
    _PROTOTYPES["vu_dictionary_%s_by_fid" % _lookup] = (c_int, [c_void_p, c_int32] + _result + _ERR)


def _library_names() -> List[str]:
    if sys.platform == "win32":
        return ["vellineutils.dll", "libvellineutils.dll"]
    if sys.platform == "darwin":
        return ["libvellineutils.1.dylib", "libvellineutils.dylib"]
    return ["libvellineutils.so.1", "libvellineutils.so"]


def _candidates() -> List[str]:
    """The library beside the package (as a wheel holds it), the file that
    VELLINEUTILS_LIBRARY names, then the system's library search path."""
    here = os.path.dirname(os.path.abspath(__file__))
    beside = [os.path.join(here, name) for name in _library_names()
              if os.path.exists(os.path.join(here, name))]
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    found = ctypes.util.find_library("vellineutils")
    return beside + ([named] if named else []) + ([found] if found else []) + _library_names()


def _load() -> ctypes.CDLL:
    failures = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            failures.append("%s: %s" % (candidate, error))
    raise ImportError("the VellineUtils library was not found (set %s to its file): %s"
                      % (ENVIRONMENT_VARIABLE, "; ".join(failures)))


def _declare(library: ctypes.CDLL) -> None:
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes


def check_version(library: ctypes.CDLL, expected: str) -> None:
    """Refuses a library of another major version than the package's, or of
    an earlier minor one: the package calls what MAJOR.MINOR offers."""
    major, minor = (int(part) for part in expected.split(".")[:2])
    loaded = library.vu_version().decode("ascii", "replace")
    number = getattr(library, "vu_version_number", None)
    if number is not None:
        number.restype, number.argtypes = c_uint32, []
        found = number()
        if found // 1000000 == major and found // 1000 % 1000 >= minor:
            return
    raise ImportError("vellineutils %s loaded the VellineUtils library %s (%s): the package "
                      "needs a library %d.x of version %d.%d or later"
                      % (expected, loaded, library._name, major, major, minor))


def _per_value_calls(library: ctypes.CDLL) -> Any:
    """The calls made once per value, through cffi's ABI mode where cffi is
    installed: a call costs about a third less there than through ctypes.
    None without cffi; ctypes serves then."""
    try:
        import cffi  # type: ignore
    except ImportError:
        return None
    ffi = cffi.FFI()
    ffi.cdef("int vu_value_error_code(const char*, size_t, int);"
             "int vu_value_error_code_w(const char*, size_t, int);")
    return ffi.dlopen(library._name)


lib = _load()
lib.vu_version.restype = c_char_p
lib.vu_version.argtypes = []
check_version(lib, VERSION)
_declare(lib)
per_value = _per_value_calls(lib) if not os.environ.get("VELLINEUTILS_NO_CFFI") else None
