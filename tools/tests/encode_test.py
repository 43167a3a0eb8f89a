#!/usr/bin/env python3
"""Tests of velline encode and velline page-update through the tool itself.

encode_test.py VELLINE round_trip SAMPLE...
    Every message of each sample whose decode reached the value of each of
    its fields (at least one) comes back with the same header and fields
    from decode --json | encode --allow-incomplete | decode --json, whatever
    error came after; any other message is refused (exit status 2). Without
    --allow-incomplete, a message that did not decode whole is refused too.
encode_test.py VELLINE page_update DIR OLD NEW
    The insert that page-update writes, decoded and applied to the page
    image OLD, gives NEW as the sanitizer makes it; only the rows that
    change are in it, pieces only for the rows that DIR's appendix_p names,
    and no row costs more bytes than that row sent whole.
encode_test.py VELLINE bytes_round_trip
    Random messages of random bytes that decode without a fault
    (python/tests/random_inserts.py) come back byte for byte from
    decode --json | encode --no-check, given as bytes and as hexadecimal
    text.
encode_test.py VELLINE streamed
    encode, fed one line at a time through a pipe, writes each message as
    soon as its line has come.
Run from the source tree.
"""
import json
import os
import random
import select
import subprocess
import sys

sys.path.insert(0, "python/tests")
from random_inserts import random_message  # noqa: E402

MARKET_DATA = ["--dir", "examples/marketdata"]
ROWS, COLUMNS = 14, 64


def run(velline, args, stdin=b"", statuses=(0,)):
    result = subprocess.run([velline] + args, input=stdin, capture_output=True)
    if result.returncode not in statuses:
        sys.exit("velline %s: exit status %d, expected %s\n%s" % (
            " ".join(args), result.returncode, statuses, result.stderr.decode(errors="replace")))
    return result.stdout


def decode_json(velline, hex_text):
    out = run(velline, ["decode", "--json", "--hex"] + MARKET_DATA + ["-"], hex_text, (0, 1, 2))
    return [json.loads(line) for line in out.decode().splitlines()]


def shape(message):
    return {"header": message["header"], "fields": message["fields"]}


def round_trip(velline, samples):
    for sample in samples:
        with open(sample, "rb") as file:
            first = decode_json(velline, file.read())
        good = [shape(m) for m in first if m["fields"] and all(
            f["value"] or f["pieces"] or f["empty_partial_update"] for f in m["fields"])]
        whole = [shape(m) for m in first if m["complete"] and m["error"] is None and
                 shape(m) in good]
        lines = "".join(json.dumps(m) + "\n" for m in first).encode()
        for allow, expected in ((["--allow-incomplete"], good), ([], whole)):
            refused = len(first) - len(expected)
            encoded = run(velline, ["encode", "--hex"] + allow + MARKET_DATA, lines,
                          (0, 1) if refused == 0 else (2,))
            again = [shape(m) for m in decode_json(velline, encoded)]
            if again != expected:
                sys.exit("%s %s: the round trip changed the fields:\n%s\n%s" % (
                    sample, allow, json.dumps(expected), json.dumps(again)))
            print("%s %s: %d messages back as they were, %d refused" % (
                sample, allow, len(expected), refused))


def bytes_round_trip(velline):
    rng = random.Random(20270103)
    messages = [random_message(rng) for _ in range(2000)]
    stream = b"".join(messages)
    raw = run(velline, ["encode", "--no-check"], run(velline, ["decode", "--json", "-"], stream))
    hex_text = "".join(message.hex() + "\n" for message in messages).encode()
    hex_lines = run(velline, ["encode", "--hex", "--no-check"],
                    run(velline, ["decode", "--json", "--hex", "-"], hex_text)).splitlines()
    again = [bytes.fromhex(line.decode()) for line in hex_lines]
    for number, message in enumerate(messages):
        if number >= len(again) or again[number] != message:
            sys.exit("message %d %s came back from hex as %s" % (
                number + 1, message.hex(), again[number].hex() if number < len(again) else "nothing"))
    if raw != stream:
        sys.exit("the bytes came back otherwise, first at byte %d" % next(
            i for i in range(len(stream)) if i >= len(raw) or raw[i] != stream[i]))
    print("%d messages, %d bytes, back byte for byte" % (len(messages), len(stream)))


def page_rows(velline, path):
    rows = run(velline, ["sanitize", path]).decode().split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    return [row.ljust(COLUMNS) for row in rows] + [" " * COLUMNS] * (ROWS - len(rows))


def one_field_length(velline, field):
    line = json.dumps({"header": "P", "fields": [field]}) + "\n"
    return len(run(velline, ["encode", "--no-check", "--hex"], line.encode()).split())


def page_update(velline, directory, old, new):
    update = run(velline, ["page-update", "--hex", "--page", "PAGE.SAMPLE", "--dir", directory,
                           old, new])
    [message] = decode_json(velline, update)
    with open(directory + "/appendix_p") as file:
        partial = {line.strip() for line in file if line.strip() and line[0] != "#"}
    rows, wanted = page_rows(velline, old), page_rows(velline, new)
    changed = {"ROW64_%d" % (n + 1) for n in range(ROWS) if rows[n] != wanted[n]}
    ids = [field["id"] for field in message["fields"]]
    if sorted(ids) != sorted(changed):
        sys.exit("fields %s, but the rows that change are %s" % (ids, sorted(changed)))
    for field in message["fields"]:
        n = int(field["id"].split("_")[1]) - 1
        whole = {"id": field["id"], "value": {"text": wanted[n]}}
        if field["pieces"] is not None:
            if field["id"] not in partial:
                sys.exit("%s is sent in pieces, but appendix_p does not name it" % field["id"])
            row = rows[n]
            for piece in field["pieces"]:
                column = max(piece["position"], 1) - 1
                row = row[:column] + piece["text"] + row[column + len(piece["text"]):]
        else:
            row = field["value"]["text"]
        if row != wanted[n]:
            sys.exit("%s becomes [%s], not [%s]" % (field["id"], row, wanted[n]))
        if one_field_length(velline, field) > one_field_length(velline, whole):
            sys.exit("%s costs more than the row sent whole" % field["id"])
    print("%d rows updated, %d bytes" % (len(ids), len(update.split())))


def streamed(velline):
    process = subprocess.Popen([velline, "encode", "--no-check"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for number in (1, 2):
        line = {"header": "Q%d" % number, "fields": [{"id": "BID", "value": {"text": "101"}}]}
        process.stdin.write((json.dumps(line) + "\n").encode())
        process.stdin.flush()
        # The tool has this line only: its message must come now, whole.
        output = b""
        while not output.endswith(b"\x1c"):
            ready, _, _ = select.select([process.stdout], [], [], 30)
            if not ready:
                sys.exit("message %d: nothing for 30 seconds; so far %r" % (number, output))
            output += os.read(process.stdout.fileno(), 65536)
        if output != b"\x1dQ%d\x1eBID\x1f101\x1c" % number:
            sys.exit("message %d: %r" % (number, output))
    process.stdin.close()
    if process.wait() != 0 or process.stdout.read():
        sys.exit("status %d: %s" % (process.returncode, process.stderr.read().decode()))
    print("each message written as its line came")


def main():
    velline, mode, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    if mode == "round_trip":
        round_trip(velline, args)
    elif mode == "bytes_round_trip":
        bytes_round_trip(velline)
    elif mode == "streamed":
        streamed(velline)
    else:
        page_update(velline, *args)


if __name__ == "__main__":
    main()
