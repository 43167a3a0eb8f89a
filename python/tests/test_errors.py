"""Errors reach the caller: one hierarchy that pickles, codes as IntEnums,
and exceptions raised in callbacks raised by the call that ran them."""

import _thread
import errno
import logging
import pickle
import threading

import pytest

import vellineutils
from vellineutils import (ArgumentError, ClosedError, ConversionError, DictionaryFileError,
                          EncoderRefusal, MissingFileError, Refusal, Status, VellineError)


@pytest.mark.parametrize("error", [
    VellineError(4, "x"), ArgumentError(1, "bad"), ConversionError(4, "no number"),
    DictionaryFileError("f:2: bad", "f", 2), MissingFileError("gone", "/x/appendix_a"),
    EncoderRefusal("BID: RS", 3), ClosedError("closed"),
])
def test_every_exception_pickles_with_its_attributes(error):
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is type(error) and str(again) == str(error)
    assert again.__dict__ == error.__dict__


def test_one_hierarchy_with_the_builtin_bases_of_its_kinds():
    for cls in (ArgumentError, ConversionError, DictionaryFileError, EncoderRefusal):
        assert issubclass(cls, VellineError) and issubclass(cls, ValueError)
    assert issubclass(MissingFileError, FileNotFoundError)
    assert issubclass(ClosedError, VellineError)
    assert Status.ERROR_CONVERSION == 4 and Refusal.SEPARATOR_IN_VALUE == 3
    assert VellineError(4, "x").status is Status.ERROR_CONVERSION


def test_a_refusal_carries_its_enum():
    encoder = vellineutils.Encoder(vellineutils.Parser())
    encoder.begin("H")
    with pytest.raises(EncoderRefusal) as refused:
        encoder.add_value("BID", b"a\x1eb")
    assert refused.value.refusal is Refusal.SEPARATOR_IN_VALUE
    assert refused.value.status is Status.ERROR_REFUSED


@pytest.mark.parametrize("name", ["bad_line_a", "appendix_a_bad"])
def test_a_bad_dictionary_line_names_the_file_and_the_line(market_data, name):
    (market_data / name).write_text(
        'GOOD "GOOD" 1 NULL INTEGER 5\n\nBAD "BAD" x NULL INTEGER 5\n')
    vellineutils.destroy_dictionary()
    vellineutils.use_custom_file_names(dictionary=name)
    try:
        with pytest.raises(DictionaryFileError) as raised:
            vellineutils.dictionary()
    finally:
        vellineutils.use_custom_file_names(dictionary="appendix_a")
    path = str(market_data / name)
    assert (raised.value.filename, raised.value.line) == (path, 3)
    assert str(raised.value) == (path + ':3: a field definition needs a number as its FID and '
                                 'its length, here "x" and "5"')


@pytest.mark.parametrize("kind", ["dictionary", "partial_list"])
def test_a_line_too_long_at_the_end_names_the_file_and_the_line(market_data, kind):
    """A 10 MB line at the end used to empty the whole file, unseen."""
    name, good, usual = (("long_a", 'GOOD "GOOD" 1 NULL INTEGER 5\n', "appendix_a")
                         if kind == "dictionary" else ("long_p", "GOOD\n", "appendix_p"))
    (market_data / name).write_bytes(good.encode() + b"x" * (10 << 20))
    getter, destroy = getattr(vellineutils, kind), getattr(vellineutils, "destroy_" + kind)
    destroy()
    vellineutils.use_custom_file_names(**{kind: name})
    try:
        with pytest.raises(vellineutils.ConfigurationFileError) as raised:
            getter()
        path = str(market_data / name)
        assert (raised.value.filename, raised.value.line) == (path, 2)
        assert raised.value.status is Status.ERROR_FILE and isinstance(raised.value, OSError)
        assert str(raised.value) == (path + ":2: the line is longer than 1048576 bytes and is "
                                     "left out")
        # Mended, the file is read by the next call.
        (market_data / name).write_text(good)
        assert "GOOD" in getter()
    finally:
        vellineutils.use_custom_file_names(**{kind: usual})
        destroy()


def test_a_market_data_directory_that_does_not_exist_is_refused(market_data, tmp_path):
    with pytest.raises(vellineutils.ConfigurationFileError) as raised:
        vellineutils.setup(str(tmp_path / "nowhere"))
    assert str(raised.value) == ("the market data directory %s does not exist"
                                 % (tmp_path / "nowhere"))


def test_a_missing_file_is_file_not_found_and_the_next_call_tries_again(market_data):
    vellineutils.destroy_partial_list()
    vellineutils.use_custom_file_names(partial_list="no_such_p")
    try:
        with pytest.raises(FileNotFoundError) as raised:
            vellineutils.partial_list()
        assert isinstance(raised.value, MissingFileError)
        assert raised.value.filename == str(market_data / "no_such_p")
        # The library's own words, as str() shows them, also after a pickle.
        assert str(raised.value).startswith("Failed to open no_such_p file")
        assert str(pickle.loads(pickle.dumps(raised.value))) == str(raised.value)
        assert raised.value.errno == errno.ENOENT and raised.value.line is None
    finally:
        vellineutils.use_custom_file_names(partial_list="appendix_p")
    assert "HEADLINE" in vellineutils.partial_list()


class Boom(Exception):
    pass


def raise_boom(*args):
    raise Boom("from the callback")


def test_notifier_exceptions_reach_the_reading_and_set_notifier(market_data):
    (market_data / "raising_p").write_text("ALPHA\n")
    vellineutils.destroy_partial_list()
    vellineutils.use_custom_file_names(partial_list="raising_p")
    try:
        partial = vellineutils.partial_list()
        with pytest.raises(Boom):
            partial.set_notifier(raise_boom)
        (market_data / "raising_p").write_text("ALPHA\nBRAVO\n")
        with pytest.raises(Boom):
            partial.reread()
        # The reading itself was done.
        assert sorted(partial) == ["ALPHA", "BRAVO"]
    finally:
        vellineutils.destroy_partial_list()
        vellineutils.use_custom_file_names(partial_list="appendix_p")


def test_a_raising_clock_is_raised_by_the_validation_that_read_it(fresh_throttle):
    vellineutils.set_calendar_clock(raise_boom)
    with pytest.raises(Boom):
        vellineutils.validate("x", vellineutils.FieldType.INTEGER)
    vellineutils.set_calendar_clock(fresh_throttle)


def test_a_raising_log_handler_is_raised_by_the_call_that_logged(fresh_throttle):
    class Raising(logging.Handler):
        def emit(self, record):
            raise Boom(record.getMessage())

    logger = logging.getLogger("vellineutils.raising")
    logger.propagate = False
    logger.addHandler(Raising())
    vellineutils.route_logging(logger)
    try:
        with pytest.raises(Boom, match="invalid integer"):
            vellineutils.validate("x", vellineutils.FieldType.INTEGER, log=True)
    finally:
        vellineutils.route_logging(None)


def test_a_raising_field_name_stops_the_decode_after_the_message_it_named():
    message = b"\x1dH\x1e1\x1fa\x1e2\x1fb\x1c"
    names = []

    def name(field_id):
        names.append(field_id)
        if names == ["1", "2"]:
            raise Boom(field_id)
        return "F" + field_id

    decoder = vellineutils.Decoder(protocol_log=True, field_name=name)
    with pytest.raises(Boom):
        decoder.feed(message * 3)
    assert names == ["1", "2"]
    # The message it named was decoded; it comes first, then the rest.
    assert [m.protocol_log for m in decoder.feed(b"")] == [
        "\r\n    F1 = [a]\r\n    2 = [b]"] + ["\r\n    F1 = [a]\r\n    F2 = [b]"] * 2
    # Not "\r\n     = [a]": a name that is no str is a TypeError, raised too.
    with pytest.raises(TypeError, match="field_name"):
        list(vellineutils.decode(message, protocol_log=True, field_name=lambda i: 5))


class EndlessCapture:
    """A binary file of quote inserts that never ends."""

    def __init__(self):
        self.chunk = b"".join(b"\x1dQ%d\x1e22\x1f%d\x1e25\x1f%d\x1c" % (n, n, n + 1)
                              for n in range(2000))

    def read(self, size=-1):
        return self.chunk


def test_an_interrupt_stops_a_long_decode_and_no_message_lacks_a_field():
    seen = []
    timer = threading.Timer(0.2, _thread.interrupt_main)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        for message in vellineutils.decode(EndlessCapture()):
            seen.append(message)
    timer.cancel()
    assert seen
    for message in seen:
        number = int(message.header[1:])
        assert message.decoded and message.fields == [
            vellineutils.DecodedField("22", b"%d" % number),
            vellineutils.DecodedField("25", b"%d" % (number + 1))]
