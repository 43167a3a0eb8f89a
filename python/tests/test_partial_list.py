import vellineutils


def test_membership_of_the_sample_list(market_data):
    partial = vellineutils.partial_list()
    assert "HEADLINE" in partial and partial.is_partial(b"ROW64_14")
    assert "headline" not in partial and "ROW64_1 " not in partial
    assert sorted(partial) == sorted(["ROW64_%d" % n for n in range(1, 15)] + ["HEADLINE"])
    assert {number for _, number in partial.items()} == {1}


def test_notifier_hears_of_every_change_of_a_reading(market_data):
    (market_data / "notified_p").write_text("ALPHA\nBRAVO\n")
    vellineutils.destroy_partial_list()
    vellineutils.use_custom_file_names(partial_list="notified_p")
    events = []
    try:
        partial = vellineutils.partial_list()
        partial.set_notifier(lambda name: events.append(("added", name)),
                             lambda name: events.append(("removed", name)))
        assert sorted(events) == [("added", "ALPHA"), ("added", "BRAVO")]

        events.clear()
        (market_data / "notified_p").write_text("BRAVO\nCHARLIE\n")
        assert partial.reread()
        assert events == [("added", "CHARLIE"), ("removed", "ALPHA")]
        assert sorted(partial.items()) == [("BRAVO", 2), ("CHARLIE", 2)]

        events.clear()
        partial.set_notifier()
        (market_data / "notified_p").unlink()
        assert not partial.reread()
        assert events == [] and sorted(partial) == ["BRAVO", "CHARLIE"]
    finally:
        vellineutils.destroy_partial_list()
        vellineutils.use_custom_file_names(partial_list="appendix_p")
