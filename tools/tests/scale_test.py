#!/usr/bin/env python3
"""scale_test.py VELLINE TEST: velline on damaged captures of some size, run
from the source tree. Nothing in them is lost or passed as clean, and no
output grows with the damage.

  odd_digit     a hexadecimal capture of 200 messages, one a line, with one
                digit gone on line 10: every message is read, the problem
                named on line 10
  raw_as_hex    a file of random bytes read as hexadecimal text by check and
                decode: one problem a message, no long line, memory bounded
  bad_hex_text  hexadecimal text made of bad characters only: a line of
                stderr per line of text at most, memory bounded
  long_message  a message over the limit, and a capture without its FS
                bytes: counted and reported as problems, in text, JSON and -c
  parallel      a capture with every kind of problem (invalid values, decode
                errors, stray bytes and FS bytes between messages, a message
                start inside a message, a message over the limit across many
                ranges, a last message cut short): check and decode write with
                -j 8 byte for byte what they write with -j 1
  parallel_small  the same on a capture of 2 MB without the long message, for
                the sanitizers' builds (memory not measured)
  parallel_heavy  a capture whose damage writes many times its size (random
                bytes, messages that lost their FS, invalid values): check,
                decode --json and decode --json --log with -j 16 stay under
                64 MB and write what -j 1 writes
"""
import filecmp
import hashlib
import json
import os
import random
import resource
import subprocess
import sys
import tempfile

GS, RS, US, FS = b"\x1d", b"\x1e", b"\x1f", b"\x1c"
DIR = ["--dir", "examples/marketdata"]
LIMIT = 16 << 20
LONGEST_LINE = 4096


def fail(text):
    print("FAILED: " + text, file=sys.stderr)
    sys.exit(1)


def quote(number):
    return GS + b"QUOTE.%d" % number + RS + b"22" + US + b"101 1/4" + RS + b"30" + US + b"25" + FS


def run(velline, args, path, statuses):
    """Runs the tool on the file: its stdout, stderr and peak memory in MB."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    result = subprocess.run([velline] + args + DIR + [path], capture_output=True, check=False)
    if result.returncode not in statuses:
        fail("%s: status %d: %s" % (args, result.returncode, result.stderr.decode()[:300]))
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return result.stdout, result.stderr, max(peak, before) / 1024


def require_short_lines(args, out, err):
    for name, text in (("stdout", out), ("stderr", err)):
        longest = max((len(line) for line in text.split(b"\n")), default=0)
        if longest > LONGEST_LINE:
            fail("%s: a line of %d bytes on %s" % (args, longest, name))


def test_odd_digit(velline, work):
    lines = [quote(i).hex().upper() for i in range(200)]
    lines[9] = lines[9][:7] + lines[9][8:]
    path = os.path.join(work, "capture.hex")
    with open(path, "w") as capture:
        capture.write("\n".join(lines) + "\n")
    out, _, _ = run(velline, ["check", "-c", "--hex"], path, (1,))
    if out != (path + ": 200 messages, 1 problem\n").encode():
        fail("check -c: %r" % out)
    out, _, _ = run(velline, ["check", "--hex"], path, (1,))
    if b"message" not in out or b"at line 10, column" not in out.split(b"\n")[0]:
        fail("check: %r" % out[:300])


def test_raw_as_hex(velline, work):
    path = os.path.join(work, "random")
    generator = random.Random(25)
    with open(path, "wb") as capture:
        capture.write(bytes(generator.getrandbits(8) for _ in range(2 * 1000 * 1000)))
    out, err, peak = run(velline, ["check", "--hex"], path, (1, 2))
    require_short_lines("check --hex", out, err)
    messages = int(out.split(b"\n")[-2].split(b" ")[0])
    problems = out.count(b"\n") - 1
    if problems > 2 * messages or err.count(b"\n") > messages + 2:
        fail("check --hex: %d messages, %d problem lines, %d error lines" % (
            messages, problems, err.count(b"\n")))
    if peak >= 64:
        fail("check --hex: peak memory %.0f MB" % peak)
    out, err, _ = run(velline, ["decode", "--hex"], path, (1, 2))
    require_short_lines("decode --hex", out, err)


def test_bad_hex_text(velline, work):
    path = os.path.join(work, "bad.hex")
    with open(path, "wb") as capture:
        capture.write((b"x" * 1023 + b"\n") * 4096)
    for args in (["decode", "--hex"], ["check", "--hex"]):
        out, err, peak = run(velline, args, path, (1, 2))
        if err.count(b"\n") > 4096 or peak >= 64:
            fail("%s: %d error lines, peak memory %.0f MB" % (args, err.count(b"\n"), peak))
        require_short_lines(args, out, err)


def test_long_message(velline, work):
    long_path = os.path.join(work, "long")
    field = RS + b"22" + US + b"101 1/4"
    with open(long_path, "wb") as capture:
        capture.write(quote(1) + GS + b"QUOTE.2" + field * (22 * 1000 * 1000 // len(field)) + FS +
                      quote(3))
    stripped_path = os.path.join(work, "stripped")
    with open(stripped_path, "wb") as capture:
        block = b"".join(quote(i) for i in range(1000)).replace(FS, b"")
        while capture.tell() < 20 * 1000 * 1000:
            capture.write(block)
    for path, messages, complete in ((long_path, 3, True), (stripped_path, 1, False)):
        out, err, peak = run(velline, ["check", "-c"], path, (1,))
        counted = "%d message%s" % (messages, "" if messages == 1 else "s")
        if out != (path + ": %s, 1 problem\n" % counted).encode() or peak >= 64:
            fail("check -c: %r, peak memory %.0f MB" % (out, peak))
        if b"skipped" in err or str(LIMIT).encode() not in err:
            fail("check -c: %r" % err)
        out, _, _ = run(velline, ["check", "--json"], path, (1,))
        records = [json.loads(line) for line in out.splitlines()]
        unread = [r for r in records if r["problems"]]
        if len(records) != messages or len(unread) != 1 or \
                unread[0]["problems"][0]["kind"] != "unreadable" or \
                unread[0]["complete"] != complete or unread[0]["header"] != "QUOTE.%d" % (
                    2 if complete else 0):
            fail("check --json: %r" % [r for r in records if r["problems"]])
        out, err, _ = run(velline, ["check"], path, (1,))
        if str(LIMIT).encode() not in out:
            fail("check: %r" % out)
        run(velline, ["decode"], path, (1,))


def damaged_capture(path, blocks=40, long_block=20):
    generator = random.Random(8)
    bad = [quote(0).replace(b"101 1/4", b"1O1"),                  # invalid value
           GS + b"QUOTE.X" + RS + RS + b"22" + US + b"1" + FS,      # decode error
           b"junk\x1c\x1c" + quote(0),                             # stray bytes, FS
           quote(0)[:-1] + quote(1),                                # a lost FS
           GS + b"H" * 40 + RS + b"22" + US + b"1" + FS]            # header too long
    with open(path, "wb") as capture:
        for block in range(blocks):
            capture.write(b"".join(quote(i) if generator.random() < 0.97 else
                                   generator.choice(bad) for i in range(20000)))
            if block == long_block:
                field = RS + b"22" + US + b"101 1/4"
                capture.write(GS + b"LONG" + field * (17 * 1000 * 1000 // len(field)) + FS)
        capture.write(quote(5)[:-3])


def run_to_files(velline, args, path, out_path):
    """Runs the tool on the file, its output into OUT_PATH.out and .err; its
    peak memory in MB (the test holds no output, which a child would count
    before it starts the tool)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    with open(out_path + ".out", "wb") as out, open(out_path + ".err", "wb") as err:
        result = subprocess.run([velline] + args + DIR + [path], stdout=out, stderr=err,
                                check=False)
    if result.returncode != 1:
        fail("%s: status %d" % (args, result.returncode))
    return max(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before) / 1024


def test_parallel(velline, work, blocks=40, long_block=20):
    path = os.path.join(work, "damaged")
    damaged_capture(path, blocks, long_block)
    for args in (["check"], ["check", "--json"], ["check", "-c"], ["decode"],
                 ["decode", "--json", "--log"]):
        peak = run_to_files(velline, args + ["-j", "8"], path, os.path.join(work, "many"))
        if long_block is not None and peak >= 64:
            fail("%s -j 8: peak memory %.0f MB" % (args, peak))
        run_to_files(velline, args + ["-j", "1"], path, os.path.join(work, "one"))
        for kind in (".out", ".err"):
            if not filecmp.cmp(os.path.join(work, "one" + kind), os.path.join(work, "many" + kind),
                               shallow=False):
                fail("%s: -j 8 differs from -j 1 on %s" % (args, kind))


def heavy_capture(path, size=48 << 20):
    generator = random.Random(16)
    lost_fs = b"".join(quote(i)[:-1] for i in range(6000))
    invalid = b"".join(GS + b"QUOTE.%d" % i + RS + b"22" + US + b"x" * (i % 40 + 1) + RS + b"30" +
                       US + b"2O" + FS for i in range(6000))
    with open(path, "wb") as capture:
        while capture.tell() < size:
            capture.write(generator.choice([generator.randbytes(256 << 10), lost_fs, invalid]))


def run_digests(velline, args, path):
    """Runs the tool on the file: the digests of its stdout and stderr, and
    its peak memory in MB (the output is hashed as it comes, not held)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    with tempfile.TemporaryFile(dir=os.path.dirname(path)) as err:
        tool = subprocess.Popen([velline] + args + DIR + [path], stdout=subprocess.PIPE,
                                stderr=err)
        out = hashlib.sha256()
        for block in iter(lambda: tool.stdout.read(1 << 20), b""):
            out.update(block)
        if tool.wait() != 1:
            fail("%s: status %d" % (args, tool.returncode))
        err.seek(0)
        digests = (out.hexdigest(), hashlib.sha256(err.read()).hexdigest())
    peak = max(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, before) / 1024
    return digests, peak


def test_parallel_heavy(velline, work):
    path = os.path.join(work, "heavy")
    heavy_capture(path)
    for args in (["check"], ["decode", "--json"], ["decode", "--json", "--log"]):
        many, peak = run_digests(velline, args + ["-j", "16"], path)
        if peak >= 64:
            fail("%s -j 16: peak memory %.0f MB" % (args, peak))
        one, _ = run_digests(velline, args + ["-j", "1"], path)
        if many != one:
            fail("%s: -j 16 differs from -j 1" % args)


def main():
    velline, test = sys.argv[1], sys.argv[2]
    tests = {
        "odd_digit": test_odd_digit,
        "raw_as_hex": test_raw_as_hex,
        "bad_hex_text": test_bad_hex_text,
        "long_message": test_long_message,
        "parallel": test_parallel,
        "parallel_small": lambda velline, work: test_parallel(velline, work, 2, None),
        "parallel_heavy": test_parallel_heavy,
    }
    with tempfile.TemporaryDirectory() as work:
        tests[test](velline, work)


if __name__ == "__main__":
    main()
