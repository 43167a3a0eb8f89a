"""The package's copies of the C header, read from the header itself: every
enumeration the package mirrors, every structure it declares (members, their
order, sizes and alignments) and the sizes it relies on, so that a change of
the header that the package misses fails here."""

import ctypes
import re

import pytest

from vellineutils import Applied, FieldType, ProblemKind, Refusal, Status, _native

from conftest import REPOSITORY

HEADER = (REPOSITORY / "vellineutils" / "vellineutils_c.h").read_text()
CODE = re.sub(r"/\*.*?\*/", " ", HEADER, flags=re.S)

# The C types of the structures' members, by the ctypes type of their size
# and alignment; every pointer, to data or to a function, is one address.
C_TYPES = {"int": ctypes.c_int, "vu_status": ctypes.c_int, "size_t": ctypes.c_size_t,
           "int32_t": ctypes.c_int32, "uint32_t": ctypes.c_uint32, "uint64_t": ctypes.c_uint64,
           "int64_t": ctypes.c_int64}


def defines():
    return {name: int(value) for name, value in
            re.findall(r"^#define (VU_\w+) (\d+)$", CODE, flags=re.M)}


def enums():
    """Each enum block of the header as {name: value}."""
    blocks = []
    for body in re.findall(r"\benum\s*\{(.*?)\}", CODE, flags=re.S):
        blocks.append({name: int(value) for name, value in
                       re.findall(r"(VU_\w+)\s*=\s*(\d+)", body)})
    return blocks


def enum_with(constant):
    block, = [block for block in enums() if constant in block]
    return block


def stripped(block, prefix):
    return {name[len(prefix):]: value for name, value in block.items()}


def module_constants(prefix):
    return {name[len(prefix):]: value for name, value in vars(_native).items()
            if name.startswith(prefix) and isinstance(value, int)}


@pytest.mark.parametrize("python, first, prefix", [
    ({member.name: member.value for member in Status}, "VU_OK", "VU_"),
    ({member.name: member.value for member in FieldType}, "VU_TYPE_ALPHANUMERIC", "VU_TYPE_"),
    ({member.name: member.value for member in Refusal}, "VU_REFUSAL_NONE", "VU_REFUSAL_"),
    ({member.name: member.value for member in ProblemKind}, "VU_CHECK_NOT_IN_DICTIONARY",
     "VU_CHECK_"),
    ({member.name: member.value for member in Applied}, "VU_APPLIED", "VU_"),
    (module_constants("READING_"), "VU_READING_NONE", "VU_READING_"),
    (module_constants("FILE_"), "VU_FILE_DICTIONARY", "VU_FILE_"),
], ids=["Status", "FieldType", "Refusal", "ProblemKind", "Applied", "reading", "file"])
def test_each_enumeration_has_the_headers_names_and_values(python, first, prefix):
    assert python == stripped(enum_with(first), prefix)


def test_the_status_codes_and_sizes_the_package_uses_are_the_headers():
    status = enum_with("VU_OK")
    assert (_native.OK, _native.ERROR_BUFFER, _native.ERROR_MEMORY) == (
        status["VU_OK"], status["VU_ERROR_BUFFER"], status["VU_ERROR_MEMORY"])
    assert _native.ERROR_MESSAGE_SIZE == defines()["VU_ERROR_MESSAGE_SIZE"]


def structure(name):
    """The members of `typedef struct name {...} name;` as (name, ctypes type)."""
    body, = re.findall(r"typedef struct %s \{(.*?)\} %s;" % (name, name), CODE, flags=re.S)
    members = []
    for declaration in (part.strip() for part in body.split(";")):
        if not declaration:
            continue
        pointer = re.match(r".*\(\s*\*\s*(\w+)\s*\)", declaration, flags=re.S)
        if pointer:
            members.append((pointer.group(1), ctypes.c_void_p))
            continue
        array = re.match(r"(.*?)(\w+)\s*\[(\w+)\]$", declaration, flags=re.S)
        if array:
            size = defines()[array.group(3)]
            members.append((array.group(2), C_TYPES.get(array.group(1).strip(), ctypes.c_char)
                            * size))
            continue
        kind, member = re.match(r"(.*?)(\w+)$", declaration, flags=re.S).groups()
        members.append((member, ctypes.c_void_p if "*" in kind
                        else C_TYPES[kind.replace("const", "").strip()]))
    return members


def shape(ctype):
    return ctypes.sizeof(ctype), ctypes.alignment(ctype)


@pytest.mark.parametrize("python, c_name", [
    (_native.Error, "vu_error"), (_native.Reading, "vu_reading"), (_native.Field, "vu_field"),
    (_native.Position, "vu_partial_update_position"),
    (_native.DecoderCallbacks, "vu_decoder_callbacks"), (_native.Piece, "vu_piece"),
    (_native.RowPiece, "vu_page_row_piece"), (_native.RecordField, "vu_record_field"),
    (_native.CheckProblem, "vu_check_problem"), (_native.DecodeRecords, "vu_decode_records"),
], ids=lambda value: value if isinstance(value, str) else value.__name__)
def test_each_structure_has_the_headers_members_in_order(python, c_name):
    members = structure(c_name)
    fields = [(field[0], field[1]) for field in python._fields_]
    assert [name for name, _ in fields] == [name for name, _ in members]
    for (name, ours), (_, theirs) in zip(fields, members):
        assert shape(ours) == shape(theirs), name


@pytest.mark.parametrize("count, c_name", [
    (_native.MESSAGE_NUMBERS, "vu_decoded_message"), (_native.FIELD_NUMBERS, "vu_decoded_field"),
    (_native.PIECE_NUMBERS, "vu_decoded_piece")])
def test_the_decoded_records_are_the_number_of_numbers_the_package_reads(count, c_name):
    members = structure(c_name)
    assert len(members) == count
    assert {ctype for _, ctype in members} == {ctypes.c_uint32}

