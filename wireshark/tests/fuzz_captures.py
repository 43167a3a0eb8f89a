#!/usr/bin/env python3
"""fuzz_captures.py --plugins DIR --source DIR --work DIR [--seconds N]

Runs tshark with the plugin of DIR (built with AddressSanitizer) over
captures of the examples mutated by editcap -E, for N seconds (default 30):
most mutations change only the TCP payload, the others the headers too, so
that segments go missing, overlap or arrive out of order. Each capture is
read in two passes with the full tree. A run that exits non-zero or writes
to standard error is a finding: its capture is kept in the work folder and
the run fails.
"""
import argparse
import itertools
import os
import random
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import plugin_test  # noqa: E402  (the captures and tshark of the tests)

# Ethernet, IPv4 and TCP headers of text2pcap's packets.
HEADERS = 54


def seed_captures(scratch):
    data = b"".join(plugin_test.example_bytes(name) for name in plugin_test.EXAMPLES)
    data += plugin_test.MALFORMED + plugin_test.CUT_SHORT
    streams = [[data]] + [plugin_test.cut(data, size) for size in (1, 3, 7, 64, 500)]
    return [plugin_test.capture(scratch, [stream]) for stream in streams]


def main():
    parser = argparse.ArgumentParser()
    for option in ["--plugins", "--source", "--work"]:
        parser.add_argument(option, required=True)
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    plugin_test.ARGS = argparse.Namespace(plugins=args.plugins, source=args.source)
    scratch = plugin_test.Scratch(args.work)
    seeds = seed_captures(scratch)
    asan = subprocess.run(["gcc", "-print-file-name=libasan.so"], capture_output=True, text=True,
                          check=True).stdout.strip()
    variables = {"LD_PRELOAD": asan, "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1",
                 "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}
    end = time.monotonic() + args.seconds
    rng = random.Random()
    runs = 0
    for number in itertools.count():
        if time.monotonic() >= end:
            break
        seed = rng.randrange(1 << 31)
        mutated = scratch.root / f"mutated-{number}.pcap"
        offset = ["-o", str(HEADERS)] if number % 4 else []
        subprocess.run(["editcap", "-E", str(rng.choice([0.005, 0.02, 0.1])), *offset,
                        "--seed", str(seed), str(rng.choice(seeds)), str(mutated)],
                       check=True, capture_output=True)
        os.chmod(mutated, 0o644)
        try:
            plugin_test.tshark(scratch, "-2", "-r", str(mutated), "-d",
                               f"tcp.port=={plugin_test.PORT},velline", "-V",
                               variables=variables)
        except AssertionError as finding:
            print(f"finding in {mutated} (editcap seed {seed}): {finding}", file=sys.stderr)
            return 1
        mutated.unlink()
        runs += 1
    print(f"fuzz_captures: {runs} mutated captures, no finding")
    return 0


if __name__ == "__main__":
    sys.exit(main())
