"""The first client in Python: the same steps and the same output as
first_client.cpp.
    python3 first_client.py MARKET_DATA_DIR"""
import sys

import vellineutils

vellineutils.setup(sys.argv[1] if len(sys.argv) > 1 else "/srv/marketdata")
bid = vellineutils.dictionary()["BID"]
print("BID: FID %d, type %d, length %d" % (bid.fid, bid.type, bid.length))

for value in ["101 1/4", "101.25"]:
    verdict = vellineutils.validate(value, bid.type)  # logs nothing: the verdict explains
    print("[%s] for BID: %s" % (value, "valid" if verdict else "%d, %s" % (
        verdict.code, verdict.explanation)))

parser = vellineutils.Parser()  # the usual dialect
message = vellineutils.Encoder(parser).encode(
    "QUOTE.A", [("BID", "101 1/4"), ("9999", "X"), ("ROW64_3", [(5, "RATES")])])
print("encoded QUOTE.A: %d bytes" % len(message))

for problem in vellineutils.check(message, parser).problems:
    print("problem: field %d %s %s: %s" % (problem.field, problem.id, problem.kind.name.lower(),
                                           problem.text))

for decoded in vellineutils.decode(message, parser):
    print("decoded", decoded.header)
    for field in decoded.fields:
        pieces = "".join(" [%d: %s]" % (position, data.decode())
                         for position, data in field.pieces or ())
        value = " " + field.value.decode() if field.value is not None else ""
        print("  %s =%s%s" % (field.id, value, pieces))

row = vellineutils.sanitize("Rates are {indicative}", page="PAGE.SAMPLE")
print("sanitized: %s%s" % (row, " (changed)" if row.changed else ""))
