import random

import pytest

import vellineutils
from vellineutils import DecodedField, Parser, Position, _feed

from conftest import EXAMPLES, read_hex
from random_inserts import random_message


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
    (b"\x1dH\x1e1\x1f\x1c", True, [DecodedField("1", b"")]),
    (b"\x1dH\x1e1\x1f\x00\x1c", True, [DecodedField("1", b"\x00")]),
    (b"\x1dH\x1e1\x1fab\x1f\x1e2\x1f\x00\x1c", True,
     [DecodedField("1", b""), DecodedField("2", b"\x00")]),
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


# Two messages with a prefix and a value holding a newline, a message with a
# decode error, and one cut short by the end of the input.
STREAM = (b"junk\x1dQUOTE.A\x1e22\x1fline one\nline two\x1e25\x1f1\x1c"
          b"\x1dQ\x1fB\x1e1\x1fx\x1e\x1e\x1c"
          b"\x1dLAST\x1e2\x1fz")


def test_messages_carry_what_velline_decode_reports():
    first, second, last = vellineutils.decode(STREAM)
    assert first == vellineutils.Message(
        [DecodedField("22", b"line one\nline two"), DecodedField("25", b"1")], True, None,
        "QUOTE.A", 0, 39, True, None)
    assert (second.header, second.offset, second.length, second.decoded) == ("QB", 39, 11, False)
    assert second.error == vellineutils.DecodeError("identifier", 48, "RS in the identifier")
    assert (last.header, last.offset, last.complete, last.decoded) == ("LAST", 50, False, True)
    assert last.fields == [DecodedField("2")]


@pytest.mark.parametrize("message, error", [
    (b"\x1d" + b"H" * 32 + b"\x1c", ("header", 33, "longer than 31 bytes (US not counted)")),
    (b"\x1dH\x1dx\x1c", ("header", 2, "GS in the header")),
    (b"\x1dH\x1e" + b"i" * 112 + b"\x1c", ("identifier", 115, "longer than 111 bytes")),
    (b"\x1dH\x1ei\x1f" + b"v" * 480 + b"\x1c", ("value", 485, "longer than 479 bytes")),
])
def test_decode_errors_name_the_section_the_byte_and_the_reason(message, error):
    result, = vellineutils.decode(b"ab" + message)
    assert not result.decoded and result.error == vellineutils.DecodeError(*error[:1], error[1] + 2,
                                                                          error[2])


def test_a_binary_file_is_one_stream_and_a_value_may_hold_a_newline(tmp_path):
    path = tmp_path / "capture"
    path.write_bytes(STREAM * 3000)
    with open(path, "rb") as capture:
        messages = list(vellineutils.decode(capture))
    # The message cut short runs on to the FS of the next copy's first.
    assert len(messages) == 1 + 2 * 3000
    assert messages[0].fields[0].value == b"line one\nline two"
    # A GS in a value discards the bytes before it, as the decoder reads it.
    assert [(f.id, f.value) for f in messages[2].fields][:2] == [("2", b"QUOTE.A"),
                                                                 ("22", b"line one\nline two")]
    assert (messages[-1].offset, messages[-1].complete) == (len(STREAM) * 2999 + 50, False)


def test_feeding_byte_by_byte_gives_what_one_call_gives():
    decoder = vellineutils.Decoder()
    fed = [message for byte in range(len(STREAM)) for message in
           decoder.feed(STREAM[byte:byte + 1])]
    fed += decoder.finish()
    assert fed == list(vellineutils.decode(STREAM))
    assert decoder.finish() == [] and "0 bytes pending" in repr(decoder)


def test_a_stream_fed_in_pieces_of_any_size_gives_what_one_call_gives():
    # Messages among stray FS, GS and other bytes, which the cut must treat
    # alike however the pieces fall.
    rng = random.Random(20270104)
    parts = [random_message(rng) for _ in range(300)]
    parts += [b"\x1c", b"\x1d", b"junk", b"\x1c\x1c", b"\x1dH\x1c"] * 20
    rng.shuffle(parts)
    stream = b"".join(parts)
    whole = list(vellineutils.decode(stream))
    for field_name in (None, str.lower):
        decoder = vellineutils.Decoder(field_name=field_name)
        fed, start = [], 0
        while start < len(stream):
            size = rng.choice((1, 2, 7, 64, 1000))
            fed += decoder.feed(stream[start:start + size])
            start += size
        assert fed + decoder.finish() == whole


class CountingLibrary:
    """The package's library, counting the bytes handed to its decoder."""

    def __init__(self, lib):
        self.lib, self.bytes = lib, 0

    def __getattr__(self, name):
        return getattr(self.lib, name)

    def vu_decoder_decode_records(self, decoder, parser, data, length, *rest):
        self.bytes += length
        return self.lib.vu_decoder_decode_records(decoder, parser, data, length, *rest)


def bytes_read_feeding(monkeypatch, stream, piece, field_name):
    """The bytes that the library reads while `stream` is fed `piece` bytes
    at a time; it must end at an FS."""
    counting = CountingLibrary(_feed.lib)
    monkeypatch.setattr(_feed, "lib", counting)
    decoder = vellineutils.Decoder(field_name=field_name)
    fed = [m for start in range(0, len(stream), piece)
           for m in decoder.feed(stream[start:start + piece])]
    assert fed and all(m.complete for m in fed) and decoder.finish() == []
    monkeypatch.setattr(_feed, "lib", counting.lib)
    return counting.bytes


def long_message(size):
    """One message of about `size` bytes: many fields of 400 bytes."""
    return b"\x1dBIG" + b"\x1e1\x1f" + b"\x1e1\x1f".join([b"v" * 3 + b"w" * 397] * (size // 404)) + b"\x1c"


@pytest.mark.parametrize("megabytes, piece", [(1, 1024), (1, 16), (1 / 16, 1)])
@pytest.mark.parametrize("field_name", [None, str.lower])
def test_feeding_costs_the_length_of_the_stream_whatever_the_pieces(monkeypatch, megabytes,
                                                                     piece, field_name):
    # Counted, not timed: the bytes the library reads, not how long it takes.
    size = int(megabytes * (1 << 20))
    for stream in (long_message(size), long_message(1 << 12) * (size >> 12)):
        once = bytes_read_feeding(monkeypatch, stream, piece, field_name)
        twice = bytes_read_feeding(monkeypatch, stream + stream, piece, field_name)
        assert once <= 2 * len(stream) + piece and twice <= 2.5 * once


def test_a_partial_update_led_by_plain_data_is_what_the_library_reports():
    # The library's decoder gives no event for it and logs why.
    message, = vellineutils.decode(b"\x1dH\x1e1\x1fabc\x1b[5`xy\x1e2\x1fz\x1c")
    assert message.decoded
    assert message.fields == [DecodedField("1"), DecodedField("2", b"z")]


def test_every_field_has_exactly_one_kind_of_value():
    parser = Parser()
    for sample in ("quote.hex", "page.hex", "bad.hex"):
        for message in vellineutils.decode(read_hex(EXAMPLES / "inserts" / sample), parser):
            for field in message.fields:
                kinds = [field.value is not None, bool(field.pieces), field.empty_partial_update]
                assert sum(kinds) == 1, (sample, field)


def test_the_empty_value_and_the_zero_byte_are_documented():
    for documented in (vellineutils.Encoder, vellineutils.decode, DecodedField):
        assert 'b""' in documented.__doc__ and 'b"\\x00"' in documented.__doc__


def test_sanitize_tells_whether_it_changed_the_row():
    assert vellineutils.sanitize("FINE").changed is False
    assert vellineutils.sanitize("fine").changed is True
    assert vellineutils.sanitize(b"x").changed is True


def test_fields_carry_the_places_of_their_identifier_and_raw_value():
    stream = b"ab\x1dH\x1e22\x1f101\x1e25\x1fx\x1fy\x1b[2b\x1c" + b"\x1dJ\x1e7\x1f\x1c"
    first, second = vellineutils.decode(stream, Parser())
    assert [(f.id_offset, f.value_offset) for f in first.fields] == [(5, 8), (12, 17)]
    assert first.fields[1].value == b"yy"
    # Offsets count from the start of the input, also when it arrives in pieces.
    decoder = vellineutils.Decoder(Parser())
    fed = [m for i in range(len(stream)) for m in decoder.feed(stream[i:i + 1])]
    assert [(f.id_offset, f.value_offset) for f in fed[1].fields] == [(26, 28)]
    assert second.fields[0].id_offset == 26
    assert DecodedField("7", b"") == second.fields[0]
