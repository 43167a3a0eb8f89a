"""No call crashes the interpreter, and arguments are checked as Python checks
them: at the call, with TypeError for a wrong type and ValueError for a
number out of range."""

import pytest

import vellineutils
from vellineutils import ClosedError, Encoder, FieldType, Parser


def test_objects_of_a_destroyed_dictionary_or_list_raise(market_data):
    fields, partial = vellineutils.dictionary(), vellineutils.partial_list()
    vellineutils.destroy_dictionary()
    vellineutils.destroy_partial_list()
    for use in [lambda: fields.fid("BID"), lambda: fields.get(2 ** 31 - 1), lambda: len(fields),
                lambda: list(fields), lambda: "HEADLINE" in partial, lambda: partial.reread()]:
        with pytest.raises(ClosedError, match="destroy_"):
            use()
    assert "destroyed" in repr(fields) and "destroyed" in repr(partial)
    assert vellineutils.dictionary().fid("BID") == 22 and "HEADLINE" in vellineutils.partial_list()


@pytest.mark.parametrize("make", [
    lambda: Parser(), lambda: Encoder(Parser()), lambda: vellineutils.Decoder(),
    lambda: vellineutils.PageImage(4, 2),
])
def test_closed_handles_raise_and_close_twice(make):
    with make() as thing:
        assert not thing.closed
    assert thing.closed and "closed" in repr(thing)
    thing.close()
    with pytest.raises(ClosedError, match="was closed"):
        for attribute in ("use_two_byte_csi", "compression", "width"):
            getattr(thing, attribute, None)
        thing.feed(b"") if hasattr(thing, "feed") else thing._live()


def test_users_of_a_closed_parser_raise():
    parser = Parser()
    parser.close()
    for use in [lambda: Encoder(parser), lambda: list(vellineutils.decode(b"x", parser)),
                lambda: parser.expand(b"x"), lambda: vellineutils.page_update("a", "b", parser)]:
        with pytest.raises(ClosedError):
            use()


def test_no_constructor_takes_a_native_pointer(market_data):
    for cls in (vellineutils.Dictionary, vellineutils.PartialList):
        with pytest.raises(TypeError):
            cls(12345)
    assert vellineutils.Dictionary().fid("BID") == 22


@pytest.mark.parametrize("call, parameter", [
    (lambda: vellineutils.validate(123, FieldType.INTEGER), "value"),
    (lambda: vellineutils.validate(None, FieldType.INTEGER), "value"),
    (lambda: Encoder(Parser()).encode("H", [(22, b"x")]), "field_id"),
    (lambda: Encoder(Parser()).encode(5, [("BID", b"x")]), "header"),
    (lambda: Encoder(Parser()).encode("H", [("BID", [(1, 7)])]), "data"),
    (lambda: vellineutils.sanitize(123), "row"),
    (lambda: vellineutils.sanitize("x", page=1), "page"),
    (lambda: vellineutils.page_update(1, 2), "old"),
    (lambda: vellineutils.setup(123), "directory"),
    (lambda: vellineutils.use_custom_file_names(dictionary=1), "dictionary"),
    (lambda: Parser().expand([1, 2]), "data"),
    (lambda: Parser("x"), "one_byte_csi"),
    (lambda: Parser(two_byte_csi=(1,)), "two_byte_csi"),
    (lambda: Parser(two_byte_csi=None), "two_byte_csi"),
    (lambda: Encoder(None), "parser"),
    (lambda: vellineutils.decode(b"", "parser"), "parser"),
    (lambda: vellineutils.decode("text", Parser()), "str"),
    (lambda: vellineutils.decode(12, Parser()), "int"),
    (lambda: vellineutils.validate("x", 2.7), "field_or_type"),
    (lambda: vellineutils.validate("1", None), "field_or_type must be a FieldType, an int .* or a "
                                               "field name"),
    (lambda: Encoder(Parser()).encode("H", [("BID", 101)]), r"fields\[0\]: a value must be str"),
    (lambda: Encoder(Parser()).encode("H", [("BID", b"1"), "BID"]), r"fields\[1\] must be"),
    (lambda: Encoder(Parser()).add_partial_update("ROW64_1", 5), "pieces must be an iterable"),
    (lambda: Encoder(Parser()).encode("H", [("ROW64_1", [(1, b"x"), 1])]), r"pieces\[1\] must"),
    (lambda: vellineutils.set_log_level(None), "level must be"),
    (lambda: vellineutils.route_logging(123), "logger"),
    (lambda: vellineutils.set_calendar_clock("now"), "now"),
    (lambda: vellineutils.Decoder(field_name="x"), "field_name"),
])
def test_wrong_types_are_type_errors_naming_the_parameter(call, parameter):
    with pytest.raises(TypeError, match=parameter):
        call()


def test_wrong_types_of_the_dictionary_and_the_list(dictionary):
    for call, parameter in [(lambda: dictionary.fid(901), "name"), (lambda: dictionary.get(2.0), "key"),
                            (lambda: dictionary.name("22"), "fid"),
                            (lambda: vellineutils.partial_list().set_notifier("x"), "on_added"),
                            (lambda: vellineutils.partial_list().is_partial(None), "name")]:
        with pytest.raises(TypeError, match=parameter):
            call()


@pytest.mark.parametrize("call", [
    lambda: vellineutils.validate("x", 2 ** 32 + 2),
    lambda: vellineutils.validate("x", -2 ** 31 - 1),
    lambda: Parser(300),
    lambda: Parser(two_byte_csi=(0x1B, -1)),
    lambda: Encoder(Parser()).encode("H", [("ROW64_1", [(2 ** 32 + 5, b"x")])]),
    lambda: Encoder(Parser()).encode("H", [("ROW64_1", [(-1, b"x")])]),
    lambda: vellineutils.PageImage(2 ** 32, 1),
])
def test_numbers_out_of_range_are_value_errors(call):
    with pytest.raises(ValueError, match="out of range"):
        call()


def test_numbers_out_of_range_of_the_dictionary(dictionary):
    assert dictionary.get(901) is None
    with pytest.raises(ValueError):
        dictionary.get(2 ** 32 + 901)
    assert dictionary.name(True) == dictionary.name(1)  # operator.index, as Python takes them


def test_types_the_library_does_not_know_accept_any_text_with_code_0():
    assert vellineutils.validate("x", 2 ** 31 - 1) == (True, 0, "")
    assert vellineutils.validate("x", -5) == (True, 0, "")


@pytest.mark.parametrize("data", [b"\x1dH\x1e1\x1fx\x1c", bytearray(b"\x1dH\x1e1\x1fx\x1c"),
                                  memoryview(b"\x1dH\x1e1\x1fx\x1c")])
def test_bytes_like_arguments_are_their_bytes(data):
    message, = vellineutils.decode(data)
    assert message.fields == [vellineutils.DecodedField("1", b"x")]
    assert vellineutils.validate(memoryview(b"12"), FieldType.INTEGER).valid
    assert vellineutils.sanitize(bytearray(b"ab")) == b"AB"
