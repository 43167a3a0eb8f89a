#!/usr/bin/env python3
"""plugin_test.py --velline V --plugins DIR --source DIR --scratch DIR CASE

One case of the Wireshark plugin's tests (ctest runs each in its own
process). Captures are made by text2pcap from the shipped examples, tshark
reads them with the plugin from DIR (as an unprivileged user when run as
root, since tshark as root ignores personal plugins), and what it shows is
compared with what the velline tool says of the same bytes. Every file is
written under the case's own scratch folder.
"""
import argparse
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import unittest
from pathlib import Path
from xml.etree import ElementTree

PORT = 7001
# Separates the occurrences of one field in tshark's output: a byte that no
# shown text holds, since the plugin escapes every control byte.
AGGREGATOR = "\x01"
SHOWN = ["velline.record", "velline.id", "velline.fid", "velline.name", "velline.type",
         "velline.value", "velline.position", "velline.piece", "velline.problem",
         "velline.kind", "velline.code", "velline.explanation", "velline.decode_error"]
EXAMPLES = ["quote", "page", "bad"]
# A prefix before GS, a message that does not decode, an invalid value, a
# message that lost its FS.
MALFORMED = (b"junk\x1dQUOTE.A\x1e22\x1f1 1/4\x1c"
             b"\x1dQUOTE.X\x1e22\x1f1\x1e\x1e25\x1f2\x1c"
             b"\x1dQUOTE.B\x1e22\x1f101.25\x1c"
             b"\x1dQUOTE.D\x1e22\x1f1 1/4\x1e42\x1fHALT\x1dQUOTE.E\x1e30\x1f2500\x1c")
CUT_SHORT = b"\x1dQUOTE.C\x1e22\x1f1 1/"

ARGS = None


def hex_file_bytes(path):
    """The bytes of a hexadecimal example: # starts a comment, white space is ignored."""
    text = "".join(line.split("#", 1)[0] for line in Path(path).read_text().splitlines())
    return bytes.fromhex("".join(text.split()))


def example_bytes(name):
    return hex_file_bytes(Path(ARGS.source) / "examples" / "inserts" / f"{name}.hex")


def escaped(data):
    """Bytes as the library's texts show them."""
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif 0x20 <= byte <= 0x7E:
            out.append(chr(byte))
        else:
            out.append(f"\\x{byte:02X}")
    return "".join(out)


def cut(data, size):
    return [data[i:i + size] for i in range(0, len(data), size)]


class Scratch:
    """The case's own folder, readable by the user tshark runs as."""

    def __init__(self, root):
        self.root = Path(root)
        shutil.rmtree(self.root, ignore_errors=True)
        self.root.mkdir(parents=True)
        self.home = self.root / "home"
        self.home.mkdir()
        for folder in (self.root, self.home):
            folder.chmod(0o755)
        self.count = 0

    def path(self, name):
        self.count += 1
        return self.root / f"{self.count}-{name}"


def capture(scratch, streams):
    """A capture of one TCP connection per stream, a stream being its segments."""
    parts = []
    for index, segments in enumerate(streams):
        dump = scratch.path("segments.txt")
        dump.write_text("".join(
            "000000 " + " ".join(f"{byte:02x}" for byte in segment) + "\n"
            for segment in segments))
        part = scratch.path("stream.pcap")
        # text2pcap -q still closes with a line of dashes on standard error.
        made = subprocess.run(["text2pcap", "-q", "-F", "pcap", "-T", f"{40000 + index},{PORT}",
                               str(dump), str(part)], capture_output=True, text=True)
        if made.returncode != 0:
            raise AssertionError("text2pcap failed: " + made.stderr)
        parts.append(str(part))
    merged = scratch.path("capture.pcap")
    subprocess.run(["mergecap", "-a", "-F", "pcap", "-w", str(merged)] + parts, check=True)
    return merged


def market_data():
    return str(Path(ARGS.source) / "examples" / "marketdata")


@functools.lru_cache(maxsize=None)
def readable_by_nobody(path):
    """tshark runs as nobody: a build tree it cannot read loads no plugin, silently."""
    result = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                             "test", "-r", path])
    if result.returncode != 0:
        raise AssertionError(f"nobody cannot read {path}: the source and build trees must be "
                             "readable by other users for tshark to load the plugin")


def tshark(scratch, *args, dictionary=True, variables=None, stderr=""):
    """tshark's standard output; its standard error must match `stderr`."""
    command = ["tshark"]
    if dictionary:
        command += ["-o", "velline.dictionary_dir:" + market_data()]
    command += list(args)
    environment = {"HOME": str(scratch.home), "WIRESHARK_PLUGIN_DIR": ARGS.plugins,
                   "PATH": os.environ["PATH"], "LANG": "C.UTF-8", **(variables or {})}
    if os.geteuid() == 0:
        readable_by_nobody(ARGS.plugins)
        command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env"] + [
            f"{key}={value}" for key, value in environment.items()] + command
        environment = None
    result = subprocess.run(command, capture_output=True, text=True, errors="replace",
                            env=environment)
    if result.returncode != 0 or not re.fullmatch(stderr, result.stderr):
        raise AssertionError(f"{command} exited {result.returncode}: {result.stderr}")
    return result.stdout


def shown_fields(scratch, pcap, fields, *args):
    """Per TCP stream, the list of (field, occurrence) in frame order."""
    command = ["-r", str(pcap), "-d", f"tcp.port=={PORT},velline", "-T", "fields",
               "-E", "aggregator=" + AGGREGATOR, "-E", "separator=\t", "-e", "tcp.stream"]
    for field in fields:
        command += ["-e", field]
    streams = {}
    for line in tshark(scratch, *command, *args).splitlines():
        columns = line.split("\t")
        shown = streams.setdefault(int(columns[0]), {field: [] for field in fields})
        for field, column in zip(fields, columns[1:]):
            if column:
                shown[field] += column.split(AGGREGATOR)
    return streams


def velline(*args, data):
    result = subprocess.run([ARGS.velline, "--dir", market_data(), *args, "-"],
                            input=data, capture_output=True)
    return result.stdout.decode()


def decoded_fields(data):
    """What velline decode --json says of the bytes, as the plugin's fields."""
    shown = {field: [] for field in ["velline.record", "velline.id", "velline.name",
                                     "velline.value", "velline.position", "velline.piece"]}
    for line in velline("decode", "--json", data=data).splitlines():
        message = json.loads(line)
        shown["velline.record"].append(message["header"])
        for field in message["fields"]:
            shown["velline.id"].append(escaped(field["id"].encode()))
            if field["name"] is not None:
                shown["velline.name"].append(field["name"])
            if field["value"] is not None:
                shown["velline.value"].append(escaped(bytes.fromhex(field["value"]["hex"])))
            for piece in field["pieces"] or []:
                shown["velline.position"].append(str(piece["position"]))
                shown["velline.piece"].append(escaped(bytes.fromhex(piece["hex"])))
    return shown


def checked_problems(data, unsupported=()):
    """What velline check --json says of the bytes, as the plugin's fields."""
    shown = {field: [] for field in ["velline.problem", "velline.kind", "velline.code",
                                     "velline.explanation"]}
    for line in velline("check", "--json", data=data).splitlines():
        for problem in json.loads(line)["problems"]:
            if problem["kind"] in unsupported:
                continue
            shown["velline.problem"].append(problem["text"])
            shown["velline.kind"].append(problem["kind"])
            if problem["code"] is not None:
                shown["velline.code"].append(str(problem["code"]))
            if problem["explanation"] is not None:
                shown["velline.explanation"].append(problem["explanation"])
    return shown


def checked_lines(data):
    """velline check's problem lines without their place: the expert infos' texts."""
    lines = velline("check", data=data).splitlines()[:-1]
    return [line.split(": ", 1)[1] for line in lines]


class PluginTest(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch(ARGS.scratch)

    def test_loads(self):
        plugins = tshark(self.scratch, "-G", "plugins", dictionary=False)
        self.assertRegex(plugins, r"(?m)^velline\.so\s+\d+\.\d+\.\d+\s+dissector\s")
        protocols = tshark(self.scratch, "-G", "protocols", dictionary=False)
        self.assertIn("Velline\tVelline\tvelline", protocols)
        registered = {line.split("\t")[2] for line in
                      tshark(self.scratch, "-G", "fields", dictionary=False).splitlines()
                      if line.startswith("F\t")}
        self.assertLessEqual(set(SHOWN), registered)
        preferences = tshark(self.scratch, "-G", "defaultprefs", dictionary=False)
        for name in ["velline.dictionary_dir", "velline.control_bytes", "velline.one_byte_csi",
                     "velline.check"]:
            self.assertTrue(f"#{name}: " in preferences, name)

    def test_fields_match_decode(self):
        for name in EXAMPLES:
            with self.subTest(example=name):
                data = example_bytes(name)
                pcap = capture(self.scratch, [[data]])
                expected = decoded_fields(data)
                shown = shown_fields(self.scratch, pcap, list(expected))
                self.assertEqual(shown[0], expected)

    def test_problems_match_check(self):
        data = b"".join(example_bytes(name) for name in EXAMPLES)
        pcap = capture(self.scratch, [[data]])
        expected = checked_problems(data)
        self.assertEqual(shown_fields(self.scratch, pcap, list(expected))[0], expected)
        experts = shown_fields(self.scratch, pcap, ["_ws.expert.message"], "-Y", "velline")
        self.assertEqual(experts[0]["_ws.expert.message"], checked_lines(data))

    def test_every_cut_gives_the_same_dissection(self):
        # One connection per way of cutting the examples, the malformed
        # messages and one cut short: every segment size from 1 byte up, and
        # two segments cut at every byte. Two passes, so that the message
        # cut short at the end of each connection is shown.
        data = b"".join(example_bytes(name) for name in EXAMPLES) + MALFORMED + CUT_SHORT
        cuts = [[data]] + [cut(data, size) for size in range(1, 80)]
        cuts += [[data[:at], data[at:]] for at in range(1, len(data))]
        streams = shown_fields(self.scratch, capture(self.scratch, cuts), SHOWN, "-2")
        self.assertEqual(len(streams), len(cuts))
        self.assertTrue(streams[0]["velline.name"])
        self.assertEqual(streams[0]["velline.decode_error"], ["RS in the identifier"])
        self.assertEqual(streams[0]["velline.kind"][-1], "truncated")
        for index, shown in streams.items():
            self.assertEqual(shown, streams[0], f"stream {index}")

    def test_filter_by_name(self):
        messages = [example_bytes("quote"), example_bytes("bad"), example_bytes("page")]
        pcap = capture(self.scratch, [messages])
        shown = tshark(self.scratch, "-r", str(pcap), "-d", f"tcp.port=={PORT},velline",
                       "-Y", 'velline.name == "BID"', "-T", "fields", "-e", "velline.record")
        expected = [json.loads(line)["header"] for message in messages for line in
                    velline("decode", "--json", "--field", "BID", data=message).splitlines()]
        # quote.hex holds two messages, one segment: its first names BID.
        self.assertEqual(shown.split(), ["QUOTE.SAMPLE,QUOTE.SAMPLE", "PAGE.SAMPLE"])
        self.assertEqual(expected, ["QUOTE.SAMPLE", "PAGE.SAMPLE"])

    def test_info_names_the_records(self):
        # The Info column names the records of a frame, also when TCP hands
        # a frame's data over in two parts (a reassembled message, then the
        # rest of the segment).
        quote, page = example_bytes("quote"), example_bytes("page")
        cut_at = len(quote) - 10
        pcap = capture(self.scratch, [[quote + page], [quote[:cut_at], quote[cut_at:] + page]])
        shown = tshark(self.scratch, "-r", str(pcap), "-d", f"tcp.port=={PORT},velline",
                       "-Y", "velline", "-T", "fields", "-e", "_ws.col.Info")
        self.assertEqual(shown.splitlines(), ["QUOTE.SAMPLE, QUOTE.SAMPLE, PAGE.SAMPLE",
                                              "QUOTE.SAMPLE", "QUOTE.SAMPLE, PAGE.SAMPLE"])

    def test_malformed(self):
        # The malformed messages and one cut short by the end of the data,
        # shown as velline check shows them: in one segment that TCP may
        # not hold back, and in segments reassembled, whose end a second
        # pass knows.
        data = MALFORMED + CUT_SHORT
        expected = checked_problems(data)
        self.assertEqual(expected["velline.kind"],
                         ["decode_error", "invalid_value", "message_start", "truncated"])
        cases = [("no reassembly", [data], ["-o", "tcp.desegment_tcp_streams:FALSE"]),
                 ("second pass", cut(data, 5), ["-2"])]
        for name, segments, options in cases:
            with self.subTest(name):
                pcap = capture(self.scratch, [segments])
                shown = shown_fields(self.scratch, pcap, list(expected), *options)[0]
                self.assertEqual(shown, expected)
                experts = shown_fields(self.scratch, pcap, ["_ws.expert.message"], "-Y",
                                       "velline", *options)[0]
                self.assertEqual(experts["_ws.expert.message"], checked_lines(data))
                records = shown_fields(self.scratch, pcap,
                                       ["velline.record", "velline.decode_error"], *options)[0]
                self.assertEqual(records["velline.record"],
                                 ["QUOTE.A", "QUOTE.X", "QUOTE.B", "QUOTE.D", "QUOTE.C"])
                self.assertEqual(records["velline.decode_error"], ["RS in the identifier"])

    def test_waiting_data_is_bounded(self):
        # A message that never ends is shown cut short once a megabyte of it
        # waits, in one pass, with the problems velline check finds in it.
        data = b"\x1dQ\x1e22\x1f" + b"1" * 1100000
        pcap = capture(self.scratch, [cut(data, 1460)])
        expected = checked_problems(data)
        self.assertEqual(expected["velline.kind"], ["decode_error", "truncated"])
        self.assertEqual(shown_fields(self.scratch, pcap, list(expected))[0], expected)

    def test_items_show_their_bytes(self):
        # Each item stands on the bytes it was read from.
        data = (MALFORMED + b"\x1dP\x1eROW64_4\x1f\x1b[1`EUR\x1b[10`1.08\x1e216\x1f-\x1b[64b"
                b"\x1eROW64_5\x1f\x1c")
        pcap = capture(self.scratch, [[data]])
        pdml = tshark(self.scratch, "-r", str(pcap), "-d", f"tcp.port=={PORT},velline",
                      "-T", "pdml", "-J", "velline")
        expected = {
            "velline.prefix": [b"junk"],
            "velline.record": [b"QUOTE.A", b"QUOTE.X", b"QUOTE.B", b"QUOTE.D", b"P"],
            "velline.id": [b"22", b"22", b"22", b"22", b"42", b"30", b"ROW64_4", b"216",
                           b"ROW64_5"],
            "velline.value": [b"1 1/4", b"1", b"101.25", b"1 1/4", b"QUOTE.E", b"2500",
                              b"-\x1b[64b", b""],
            "velline.position": [b"1", b"10"],
            "velline.piece": [b"EUR", b"1.08"],
            "velline.decode_error": [b"\x1e"],
            "velline.kind": [b"\x1e", b"101.25", b"\x1d"],
        }
        shown = {name: [] for name in expected}
        for field in ElementTree.fromstring(pdml).iter("field"):
            if field.get("name") in shown:
                shown[field.get("name")].append(bytes.fromhex(field.get("value", "")))
        self.assertEqual(shown, expected)

    def test_library_log_shown_with_its_message(self):
        # A partial update that the decoder drops is the problem velline
        # check finds, and what the library logs while it decodes the
        # message is an expert info of that message, not a line on standard
        # error.
        data = b"\x1dQ\x1e22\x1f1\x1c\x1dP\x1eROW64_4\x1fab\x1b[5`d\x1c"
        pcap = capture(self.scratch, [[data]])
        expected = checked_problems(data)
        self.assertEqual(expected["velline.kind"], ["undecodable_partial"])
        self.assertEqual(shown_fields(self.scratch, pcap, list(expected))[0], expected)
        shown = tshark(self.scratch, "-r", str(pcap), "-d", f"tcp.port=={PORT},velline",
                       "-Y", "velline.expert.library_log", "-T", "fields", "-e", "velline.record",
                       "-e", "_ws.expert.message", "-E", "aggregator=" + AGGREGATOR)
        self.assertEqual(shown.rstrip("\n").split("\t")[1].split(AGGREGATOR),
                         checked_lines(data) +
                         ["Unable to decode partial update for field ROW64_4"])

    def test_values_escaped(self):
        data = b"\x1dQ\\\x7f\x1e22\x1fa\\b\x01\xe9\x1c"
        pcap = capture(self.scratch, [[data]])
        shown = shown_fields(self.scratch, pcap, ["velline.record", "velline.value"])[0]
        self.assertEqual(shown, {"velline.record": ["Q\\\\\\x7F"],
                                 "velline.value": ["a\\\\b\\x01\\xE9"]})

    def test_preferences(self):
        # bad.hex on one connection; on another, bytes that hold a message
        # but do not begin with one, which the heuristic leaves alone (the
        # library's words about them included).
        junk = b"GET / HTTP/1.0\x1dQ\x1eROW64_4\x1fab\x1b[5`d\x1c"
        pcap = capture(self.scratch, [[example_bytes("bad")], [junk]])
        decode_as = ["-d", f"tcp.port=={PORT},velline"]
        cases = [
            ("checking off", decode_as + ["-o", "velline.check:FALSE"], "velline.problem", []),
            ("port preference", ["-o", f"velline.tcp.port:{PORT}"], "velline.record",
             ["PAGE.SAMPLE", "Q"]),
            ("heuristic", ["--enable-heuristic", "velline_tcp"], "velline.record",
             ["PAGE.SAMPLE"]),
            ("nothing by default", [], "velline.record", []),
        ]
        for name, options, field, expected in cases:
            with self.subTest(name):
                shown = tshark(self.scratch, "-r", str(pcap), *options, "-T", "fields",
                               "-e", field)
                self.assertEqual([line for line in shown.splitlines() if line], expected)

    def test_dictionary_from_environment(self):
        # With every preference at its default, VELLINE_MARKET_DATA names
        # the directory; without it the fields are shown by their
        # identifiers, unchecked, and tshark says so once.
        pcap = capture(self.scratch, [[example_bytes("quote")]])
        missing = ("tshark: Velline: no market data directory: set the preference "
                   "velline.dictionary_dir or the environment variable VELLINE_MARKET_DATA; "
                   "fields are shown by their identifiers and not checked\n")
        cases = [({}, [], re.escape(missing)),
                 ({"VELLINE_MARKET_DATA": market_data()}, ["BID", "LAST"], "")]
        for variables, expected, stderr in cases:
            with self.subTest(variables=variables):
                shown = tshark(self.scratch, "-r", str(pcap), "-d", f"tcp.port=={PORT},velline",
                               "-T", "fields", "-e", "velline.name", "-E", "aggregator= ",
                               dictionary=False, variables=variables, stderr=stderr)
                self.assertEqual([name for name in shown.split() if name in ("BID", "LAST")],
                                 expected)

    def test_control_bytes(self):
        # The same page update with other control bytes: pieces read only
        # where the preference names them.
        data = b"\x1dP\x1eROW64_4\x1f\x1b(5!EUR\x1c"
        pcap = capture(self.scratch, [[data]])
        cases = [([], "velline.value", ["\\x1B(5!EUR"]),
                 (["-o", "velline.control_bytes:9B,1B,28,21,62"], "velline.position", ["5"])]
        for options, field, expected in cases:
            with self.subTest(options=options):
                shown = tshark(self.scratch, "-r", str(pcap), "-d", f"tcp.port=={PORT},velline",
                               *options, "-T", "fields", "-e", field)
                self.assertEqual(shown.split(), expected)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ["--velline", "--plugins", "--source", "--scratch"]:
        parser.add_argument(option, required=True)
    parser.add_argument("case")
    ARGS = parser.parse_args()
    suite = unittest.defaultTestLoader.loadTestsFromName(f"PluginTest.test_{ARGS.case}",
                                                         sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
