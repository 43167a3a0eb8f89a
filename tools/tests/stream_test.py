#!/usr/bin/env python3
"""stream_test.py VELLINE TEST: end-to-end tests of how velline reads its
input, run from the source tree.

  explained    a long capture with thousands of rejected values: check
               explains every one, and says the same on a second run
  paused       raw messages fed through a pipe with a pause: each message's
               output arrives before the next message is sent
  paused_hex   the same for hexadecimal text, a line at a time
  flat_memory_decode, flat_memory_json, flat_memory_check, flat_memory_hex
               a capture of 80 MB, raw or as hexadecimal text: decode, decode
               --json and check -q stay under 64 MB
  bounded_row, bounded_row_hex
               a page row of 64 MB, as text or hexadecimal text: sanitize
               reports it as too long and stays under 32 MB (the test
               process's own memory counts until the tool starts)
  bounded_page_image
               a page image for page-update with a row of 64 MB: reported
               as too long, under 32 MB
  wide_check, wide_check_json, wide_decode, wide_decode_json, wide_decode_log,
  wide_check_jobs, wide_decode_json_jobs
               one message of 16 MB holding 4 million fields: check, check
               --json, decode, decode --json and decode --log stay under
               100 MB
"""
import os
import resource
import select
import subprocess
import sys
import tempfile

GS, RS, US, FS = b"\x1d", b"\x1e", b"\x1f", b"\x1c"
DIR = ["--dir", "examples/marketdata"]


def quote(number, bid=b"101 1/4"):
    """A quote insert, its bid as given."""
    return (GS + b"QUOTE.%d" % number + RS + b"22" + US + bid + RS + b"30" + US + b"2500" +
            RS + b"34" + US + b"14:32:07" + FS)


def fail(text):
    print("FAILED: " + text, file=sys.stderr)
    sys.exit(1)


def run(velline, args, data):
    return subprocess.run([velline] + args, input=data, capture_output=True, check=False)


def test_explained(velline):
    # Every third message has a bid that is no price: 3000 rejections, far
    # more than the library's throttle lets through in a burst.
    capture = b"".join(quote(i, b"x%d" % i if i % 3 == 0 else b"101") for i in range(9000))
    first = run(velline, ["check"] + DIR, capture)
    if first.returncode != 1:
        fail("status %d: %s" % (first.returncode, first.stderr.decode()))
    lines = first.stdout.decode().splitlines()
    problems = [line for line in lines if "is invalid for PRICE" in line]
    if len(problems) != 3000:
        fail("%d rejected values reported, expected 3000" % len(problems))
    for line in problems:
        if not line.endswith("is an invalid price - not a valid number."):
            fail("not explained: " + line)
    if lines[-1] != "9000 messages, 3000 problems":
        fail("summary: " + lines[-1])
    if first.stderr:
        fail("standard error: " + first.stderr.decode()[:200])
    second = run(velline, ["check"] + DIR, capture)
    if second.stdout != first.stdout:
        fail("a second run says something else")


def read_until(stream, marker, seconds=30):
    """Reads from the pipe until `marker` has come, waiting at most
    `seconds` for each piece."""
    data = b""
    while marker not in data:
        ready, _, _ = select.select([stream], [], [], seconds)
        if not ready:
            fail("no output for %d seconds; so far: %r" % (seconds, data))
        piece = os.read(stream.fileno(), 65536)
        if not piece:
            fail("output ended; so far: %r" % data)
        data += piece
    return data


def test_paused(velline, hex_text):
    args = ["decode", "-"] + DIR + (["--hex"] if hex_text else [])
    process = subprocess.Popen([velline] + args, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for number in (1, 2):
        message = quote(number)
        if hex_text:
            message = (" ".join("%02X" % byte for byte in message) + "\n").encode()
        process.stdin.write(message)
        process.stdin.flush()
        # The tool has this message only: its output must come now, whole.
        output = read_until(process.stdout, b"QUOTE_TIME = [14:32:07]\n")
        if not output.startswith(b"<stdin>: message %d at byte" % number):
            fail("message %d: %r" % (number, output))
    process.stdin.close()
    rest = process.stdout.read()
    if process.wait() != 0 or rest:
        fail("status %d, more output %r, %s" % (process.returncode, rest,
                                                 process.stderr.read().decode()))


def peak_memory_of(velline, args, path, status=0, error=b"", named=False):
    """Runs the tool on the file, as standard input or, when `named`, named
    after `args`; its peak resident memory in MB. The run must end with
    `status` and `error` on standard error."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    with open(os.devnull if named else path, "rb") as source:
        result = subprocess.run([velline] + args + ([path] if named else []), stdin=source,
                                stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=False)
    if result.returncode != status or error not in result.stderr:
        fail("%s: status %d: %s" % (args, result.returncode, result.stderr.decode()[:300]))
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if peak <= before:
        fail("the peak of an earlier run hides this one's; run each test alone")
    return peak / 1024


def test_flat_memory(velline, args, hex_text):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "capture")
        block = b"".join(quote(i) for i in range(10000))
        if hex_text:
            block = b"\n".join(block[i:i + 32].hex(" ").upper().encode()
                                for i in range(0, len(block), 32)) + b"\n"
        with open(path, "wb") as capture:
            while capture.tell() < 80 * 1000 * 1000:
                capture.write(block)
        peak = peak_memory_of(velline, args + ["-"] + DIR + (["--hex"] if hex_text else []), path)
        if peak >= 64:
            fail("%s: peak memory %.0f MB" % (" ".join(args), peak))


def test_bounded_row(velline, hex_text):
    """A row of 64 MB, as text or as hexadecimal text: reported as longer
    than the page width, and read in bounded memory."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "row")
        with open(path, "wb") as rows:
            rows.write(b"FINE\n")
            for _ in range(64):
                rows.write((b"61 " if hex_text else b"a") * (1 << 20))
            rows.write(b"\nFINE\n")
        peak = peak_memory_of(velline, ["sanitize", "-"] + (["--hex"] if hex_text else []), path,
                              2, b"<stdin>: row 2: longer than the page width of 64 bytes")
        if peak >= 32:
            fail("sanitize: peak memory %.0f MB" % peak)


def test_bounded_page_image(velline):
    """A page image whose second row is 64 MB long: page-update reports the
    row with its length, and reads it in bounded memory."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "page")
        with open(path, "wb") as page:
            page.write(b"FINE\n")
            for _ in range(64):
                page.write(b"a" * (1 << 20))
            page.write(b"\nFINE\n")
        peak = peak_memory_of(velline, ["page-update", "--page", "P", "/dev/null"] + DIR, path,
                              2, b":2: a row of 67108864 characters, over the 64 of a page row",
                              named=True)
        if peak >= 32:
            fail("page-update: peak memory %.0f MB" % peak)


def test_wide_message(velline, args, named=False):
    """One message of 16 MB, 4 million fields, every other one not in the
    dictionary: its fields are judged and written as they are decoded, not
    all held; also when the file is named and read on several threads."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "message")
        with open(path, "wb") as message:
            message.write(GS + b"WIDE" + (RS + b"1" + US + b"7" + RS + b"Z" + US + b"7") * 2000000 +
                          FS)
        status = 1 if args[0] == "check" else 0
        if named:
            peak = peak_memory_of(velline, args + DIR, path, status, named=True)
        else:
            peak = peak_memory_of(velline, args + ["-"] + DIR, path, status)
        if peak >= 100:
            fail("%s: peak memory %.0f MB" % (" ".join(args), peak))


def main():
    velline, test = sys.argv[1], sys.argv[2]
    tests = {
        "explained": lambda: test_explained(velline),
        "paused": lambda: test_paused(velline, False),
        "paused_hex": lambda: test_paused(velline, True),
        "flat_memory_decode": lambda: test_flat_memory(velline, ["decode"], False),
        "flat_memory_json": lambda: test_flat_memory(velline, ["decode", "--json"], False),
        "flat_memory_check": lambda: test_flat_memory(velline, ["check", "-q"], False),
        "flat_memory_hex": lambda: test_flat_memory(velline, ["decode", "--json"], True),
        "bounded_row": lambda: test_bounded_row(velline, False),
        "bounded_row_hex": lambda: test_bounded_row(velline, True),
        "bounded_page_image": lambda: test_bounded_page_image(velline),
        "wide_check": lambda: test_wide_message(velline, ["check"]),
        "wide_check_json": lambda: test_wide_message(velline, ["check", "--json"]),
        "wide_decode": lambda: test_wide_message(velline, ["decode"]),
        "wide_decode_json": lambda: test_wide_message(velline, ["decode", "--json"]),
        "wide_decode_log": lambda: test_wide_message(velline, ["decode", "--log"]),
        "wide_check_jobs": lambda: test_wide_message(velline, ["check", "-j", "4"], True),
        "wide_decode_json_jobs": lambda: test_wide_message(velline, ["decode", "--json", "-j", "4"],
                                                           True),
    }
    tests[test]()


if __name__ == "__main__":
    main()
