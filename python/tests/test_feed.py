import pytest

import vellineutils
from vellineutils import DecodedField, Parser, Position

from conftest import EXAMPLES, read_hex


def test_quote_sample_decodes_into_two_messages_of_full_values():
    messages = list(vellineutils.decode(read_hex(EXAMPLES / "inserts" / "quote.hex"), Parser()))
    assert [m.decoded for m in messages] == [True, True]
    assert messages[0].fields[:2] == [DecodedField("22", b"101 1/4"), DecodedField("25", b"101 3/8")]
    assert [f.id for f in messages[1].fields] == ["LAST", "LAST_SIZE", "LAST_TIME", "TRADE_DATE",
                                                  "TICK_DIR", "32"]
    assert messages[1].protocol_log is None


def test_page_sample_gives_expanded_rows_and_pieces(market_data):
    dictionary = vellineutils.dictionary()
    names = lambda field_id: dictionary.name(int(field_id)) if field_id.isdigit() else None
    message, = vellineutils.decode(read_hex(EXAMPLES / "inserts" / "page.hex"), Parser(),
                                   protocol_log=True, field_name=names)
    fields = {field.id: field for field in message.fields}
    assert fields["216"].value == b"-" * 64
    assert fields["ROW64_4"].pieces == ((1, b"EUR"), (10, b"1.0842"), (20, b"1.0845"))
    assert fields["ROW64_14"].pieces == ((1, b"=" * 64),)
    # The log names field 216 through the dictionary.
    assert message.protocol_log.startswith("\r\n    ROW64_1 = [SAMPLE RATES ")
    assert "\r\n    ROW64_2 = [----" in message.protocol_log


@pytest.mark.parametrize("message, decoded, fields", [
    (b"\x1dH\x1e1\x1fx\x1e2\x1f\x1b[3`\x1c", True,
     [DecodedField("1", b"x"), DecodedField("2", empty_partial_update=True)]),
    (b"\x1dH\x1e1\x1f\x1c", True, [DecodedField("1", b"\x00")]),
    (b"\x1dH\x1e1\x1fx\x1e\x1e", False, [DecodedField("1", b"x")]),
    (b"\x1dH\x1e1\x1fx", True, [DecodedField("1")]),
    (b"no GS at all", True, []),
])
def test_decode_results_and_errors(message, decoded, fields):
    result, = vellineutils.decode([message], Parser())
    assert (result.decoded, result.fields) == (decoded, fields)


def test_parser_operations_in_both_csi_forms():
    parser = Parser()
    two_byte = b"\x1b[12`ABC\x1b[4`XY"
    assert parser.is_partial_update(two_byte, at_start_only=True)
    assert parser.partial_update_positions(two_byte) == [Position(2, 2, 5, 3), Position(10, 1, 12, 2)]
    assert parser.expand(b"x\x1b[5by") == b"xxxxxy"
    assert parser.expand(b"-\x1b[99b" * 3) == b"-" * 297
    parser.use_two_byte_csi = False
    assert not parser.is_partial_update(two_byte)
    assert parser.partial_update_positions(b"ab\x9b5`d") == [Position(0, 0, 0, 2), Position(3, 1, 5, 1)]
    # Many pieces: more than the first guess of room.
    many = b"".join(b"\x9b%d`d" % n for n in range(20))
    assert [p.position_length for p in parser.partial_update_positions(many)] == [1] * 10 + [2] * 10


@pytest.mark.parametrize("row, expected", [
    ("", ""),
    ("ROW 1 ~`^_", "ROW 1 ~`^_"),
    ("ab{|}\x7f", "AB????"),
    ("tab\there", "TAB?HERE"),
    ("caf\u00e9", "CAF??"),
    (b"ab\x00\xff", b"AB??"),
])
def test_sanitize(row, expected):
    assert vellineutils.sanitize(row, "PAGE") == expected
