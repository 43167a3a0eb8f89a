import pytest

import vellineutils
from vellineutils import FieldType


@pytest.mark.parametrize("lookup, expected", [
    (lambda d: d.fid("LAST"), 6),
    (lambda d: d.fid("last"), 0),
    (lambda d: d.fid("77"), 77),
    (lambda d: d.fid("77", name_only=True), 0),
    (lambda d: d.fid("-12"), -12),
    (lambda d: d.fid_str("BID"), "22"),
    (lambda d: d.fid_str("NO_SUCH"), ""),
    (lambda d: d.name(22), "BID"),
    (lambda d: d.name(999), "999"),
    (lambda d: d.type("TRADE_DATE"), FieldType.DATE),
    (lambda d: d.type(34), FieldType.TIME_SECONDS),
    (lambda d: d.type(b"NO_SUCH"), FieldType.UNDEFINED),
    (lambda d: d.length("HEADLINE"), 64),
    (lambda d: d.length(999), 0),
    (lambda d: d.dde_name(16), "PREVIOUS CLOSE"),
    (lambda d: d.dde_name("NO_SUCH"), ""),
    (lambda d: d.ripple_field_name("LAST"), "LAST_1"),
    (lambda d: d.ripple_field_name(10), ""),
    (lambda d: d.ripple_field_fid("LAST"), 7),
    (lambda d: d.ripple_field_fid("SOURCE_NOTE"), 44),
    (lambda d: "ASK" in d, True),
    (lambda d: "ASK " in d, False),
    (lambda d: 999 in d, False),
    (lambda d: d.is_page_field("ROW64_3"), True),
    (lambda d: d.is_page_field(6), False),
    (lambda d: d.page_field_data(217), (64, 3)),
    (lambda d: d.page_field_data("LAST"), (0, 0)),
    (lambda d: d.page_field_data(999), None),
    (lambda d: d.get(999), None),
])
def test_lookups_by_name_and_fid(dictionary, lookup, expected):
    assert lookup(dictionary) == expected


@pytest.mark.parametrize("key, fid", [
    ("BID", 22), ("22", 22), ("022", 22), (b"22", 22), ("22x", None), ("77x", None),
    ("+22", None), (" 22", None), ("bid", None), ("", None),
])
def test_find_reads_a_name_or_a_whole_decimal_fid(dictionary, key, fid):
    field = dictionary.find(key)
    assert (field.fid if field else None) == fid


def test_type_keywords_are_the_librarys():
    for member in FieldType:
        assert member.keyword == member.name
        assert FieldType.from_keyword(member.keyword) is member
    for word in ("Price", "PRICE ", "TIME_SECOND", ""):
        assert FieldType.from_keyword(word) is FieldType.UNDEFINED


def test_records_and_iteration(dictionary):
    row = dictionary["ROW64_14"]
    assert row == vellineutils.Field("ROW64_14", "PAGE ROW 14", 228, "", FieldType.ALPHANUMERIC,
                                     64, 14, 64)
    assert dictionary[228] == row
    with pytest.raises(KeyError):
        dictionary["NO_SUCH"]
    fields = list(dictionary)
    assert len(fields) == len(dictionary) == 52
    assert len({field.fid for field in fields}) == 52
    assert dictionary[7] in fields


def test_a_line_without_a_number_is_a_conversion_error(market_data):
    (market_data / "broken_a").write_text('GOOD "GOOD" 1 NULL INTEGER 5\nBAD "BAD" x NULL INTEGER 5\n')
    vellineutils.destroy_dictionary()
    vellineutils.use_custom_file_names(dictionary="broken_a")
    try:
        with pytest.raises(vellineutils.VellineError) as raised:
            vellineutils.dictionary()
        assert raised.value.status == 4 and str(raised.value)
    finally:
        vellineutils.use_custom_file_names(dictionary="appendix_a")
    assert vellineutils.dictionary().fid("LAST") == 6
