import pytest

import vellineutils
from vellineutils import Applied, ClosedError, PageImage, RecordField, RecordImage

FIRST = (b"\x1dPAGE.SAMPLE\x1eROW64_4\x1f\x1b[1`EUR\x1b[10`1.0842"
         b"\x1e22\x1f101 1/4\x1eHEADLINE\x1f\x1c")
SECOND = b"\x1dPAGE.SAMPLE\x1e218\x1f\x1b[15`5\x1c"


def row(text, width=64):
    return text.encode().ljust(width)


def test_page_image_rows_values_pieces_and_cuts():
    with PageImage(10, 2) as page:
        assert (page.width, len(page), page.rows()) == (10, 2, [b" " * 10] * 2)
        assert page.set_row(1, "ABCDEFGHIJKL") is Applied.APPLIED_CUT
        assert page.apply_pieces(1, [(3, b"xy"), (9, "ZZZ")]) is Applied.APPLIED_CUT
        assert page.row(1) == b"ABxyEFGHZZ"
        assert page.set_row(3, b"A") is Applied.NO_SUCH_ROW
        with pytest.raises(IndexError):
            page.row(3)
        page.clear()
        assert page.row(1) == b" " * 10
        assert repr(page) == "<vellineutils.PageImage of 2 rows of 10>"


def test_page_image_for_the_dictionary_width(dictionary):
    page = PageImage.for_width(64)
    assert (len(page), page.row(14)) == (14, b" " * 64)


def test_record_image_holds_the_latest_value_of_each_field(dictionary):
    record = RecordImage()
    assert record.page is None and len(record) == 0
    assert record.apply_insert(FIRST) and record.apply_insert(SECOND, vellineutils.Parser())
    assert record.fields == [RecordField(218, "ROW64_4", row("EUR      1.0845"), 4),
                             RecordField(22, "22", b"101 1/4", 0),
                             RecordField(40, "HEADLINE", b"", 0)]
    assert record.apply_pieces("BID", [(2, "OK")]) is Applied.APPLIED
    assert record.apply_value("ROW64_1", "TITLE") is Applied.APPLIED
    assert record.get("22") == RecordField(22, "22", b"1OK 1/4", 0)
    assert record.get("ROW64_9") is None
    assert record.page.row(1) == row("TITLE") and record.cut_count == 0
    assert repr(record) == "<vellineutils.RecordImage of 4 fields>"
    assert repr(record.page) == "<vellineutils.PageImage of 14 rows of 64>"


def test_record_image_reads_identifiers_as_every_face_does(dictionary):
    record = RecordImage()
    assert record.apply_insert(b"\x1dQ\x1eBID\x1f1\x1e022\x1f2\x1e22x\x1f3\x1e77x\x1f4\x1c")
    assert record.fields == [RecordField(22, "BID", b"2", 0), RecordField(0, "22x", b"3", 0),
                             RecordField(0, "77x", b"4", 0)]


def test_a_record_image_outlived_by_its_dictionary_or_closed_raises(market_data):
    record = RecordImage()
    record.apply_value("ROW64_1", "X")
    page = record.page
    vellineutils.destroy_dictionary()
    with pytest.raises(ClosedError):
        record.apply_value("BID", "1")
    with pytest.raises(ClosedError):
        page.row(1)
    record = RecordImage(vellineutils.dictionary())
    record.apply_value("ROW64_1", "X")
    page = record.page
    record.close()
    with pytest.raises(ClosedError):
        page.row(1)
