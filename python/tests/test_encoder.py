import random

import pytest

import vellineutils
from vellineutils import DecodedField, Encoder, EncoderRefusal, Parser

from conftest import EXAMPLES, read_hex
from random_inserts import random_message


@pytest.mark.parametrize("sample", ["quote.hex", "page.hex", "bad.hex"])
@pytest.mark.parametrize("compression", [True, False])
def test_samples_round_trip_through_the_encoder(sample, compression):
    parser = Parser()
    encoder = Encoder(parser, compression=compression)
    for message in vellineutils.decode(read_hex(EXAMPLES / "inserts" / sample), parser):
        fields = [f for f in message.fields if f.value is not None or f.pieces or f.empty_partial_update]
        again, = vellineutils.decode(encoder.encode("AGAIN", fields), parser)
        assert again.decoded and again.fields == fields


@pytest.mark.parametrize("message", [
    b"\x1dQ\x1e22\x1f\x1c",            # an empty value
    b"\x1dQ\x1e22\x1f\x00\x1c",        # the byte 0
    b"\x1dQ\xa0\x1e4\xa03\x1fABC\x1c",  # a header and an identifier that are no UTF-8
])
def test_a_decoded_message_encodes_back_to_its_bytes(message):
    decoded, = vellineutils.decode(message)
    assert Encoder(Parser()).encode(decoded.header, decoded.fields) == message


def test_random_messages_encode_back_to_their_bytes():
    rng = random.Random(20270103)
    messages = [random_message(rng) for _ in range(3000)]
    encoder = Encoder(Parser())
    decoded = list(vellineutils.decode(b"".join(messages)))
    assert len(decoded) == len(messages)
    for message, again in zip(messages, decoded):
        assert again.decoded and again.complete, message
        assert encoder.encode(again.header, again.fields) == message


def test_refusals_carry_their_reason_and_the_field():
    encoder = Encoder(Parser())
    encoder.begin("HDR")
    with pytest.raises(EncoderRefusal) as refused:
        encoder.add_value("BAD_FIELD", b"a\x1eb")
    assert refused.value.refusal == 3 and "BAD_FIELD" in str(refused.value)
    with pytest.raises(EncoderRefusal) as refused:
        encoder.add_partial_update("ROW64_1", [(100, b"x")])
    assert refused.value.refusal == 9
    # A full value that would read as a partial update is refused, not garbled.
    with pytest.raises(EncoderRefusal) as refused:
        encoder.add_value("1", b"\x1b[5`x")
    assert refused.value.refusal == 4
    encoder.add_value("1", "ok")
    assert encoder.end() == b"\x1dHDR\x1e1\x1fok\x1c"


@pytest.mark.parametrize("position", [-1, 2 ** 32])
def test_a_position_out_of_every_range_names_positions_0_to_99(position):
    with pytest.raises(ValueError) as refused:
        Encoder(Parser()).encode("H", [("ROW64_1", [(position, b"x")])])
    # The parameter is named as the piece it stands in.
    assert str(refused.value) == "pieces[0] position %d is out of range (0 to 99)" % position


@pytest.mark.parametrize("old, new, pieces_allowed, kind, pieces", [
    ("EUR 1.0840", "EUR 1.0840", True, "unchanged", ()),
    ("EUR 1.0840", "EUR 1.0842", True, "pieces", ((10, b"2"),)),
    ("EUR 1.0840", "EUR 1.0842", False, "full", ()),
    ("EUR 1.0840", "GBP 1.2671", True, "full", ()),
    ("EUR", "EURO", True, "full", ()),
])
def test_page_update_chooses_the_cheapest(old, new, pieces_allowed, kind, pieces):
    update = vellineutils.page_update(old, new, pieces_allowed=pieces_allowed)
    assert (update.kind, update.pieces) == (kind, pieces)
    assert (update.cost == 0) == (kind == "unchanged")


def test_page_update_applied_to_the_old_row_gives_the_new_one():
    old = "SAMPLE RATES" + " " * 35 + "05 MAR 2024 14:32"
    new = "SAMPLE RATES" + " " * 35 + "06 MAR 2024 09:15"
    update = vellineutils.page_update(old, new)
    assert update.kind == "pieces"
    row = bytearray(old.encode())
    for position, data in update.pieces:
        row[position - 1:position - 1 + len(data)] = data
    assert row.decode() == new
