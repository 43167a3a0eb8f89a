#!/usr/bin/env python3
"""velline watch as a user runs it, over loopback.

    watch_test.py VELLINE CASE

CASE is one of
  listen          --listen refuses a port that is not digits, warns of no
                  loopback address; a closed standard input is told as such
  port_in_use     a second watch on the port of the first is refused with the
                  system's reason and exit status 2, and the first still serves
  problems        the view lists what check finds in the input: a message too
                  long, a decode error (its field named once escaped), a
                  message start where a field was expected, a truncated end
                  (not applied), each file named as given
  growing_record  5,000 inserts each adding a 400-byte field to one record:
                  the events carry what changed, the memory stays under 64 MB
  record_bytes    45,000 such inserts: past 16 MiB of fields the record goes,
                  counted in the note, and the memory stays bounded
Run from the top of the source tree."""
import html
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

MD = ["--dir", os.path.abspath("examples/marketdata")]


def start_watch(*args, stdin=subprocess.DEVNULL, cwd=None):
    watch = subprocess.Popen([os.path.abspath(sys.argv[1]), "watch", *MD,
                              "--listen", "127.0.0.1:0", *args],
                             stdin=stdin, stderr=subprocess.PIPE, cwd=cwd)
    line = watch.stderr.readline().decode()
    port = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    assert port, line
    return watch, int(port.group(1))


def wait_until_read(watch):
    """Standard error up to the note that the input has ended."""
    lines = []
    while not lines or "the input has ended" not in lines[-1]:
        line = watch.stderr.readline().decode()
        assert line, lines
        lines.append(line)
    return lines


def events(port, enough):
    """The events of a new subscriber, as (name, data), until enough(found)."""
    found = []
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/events", timeout=20) as stream:
        name = None
        while not enough(found):
            line = stream.readline().decode().rstrip("\n")
            if line.startswith("event: "):
                name = line[7:]
            elif line.startswith("data: "):
                found.append((name, json.loads(line[6:])))
    return found


def test_port_in_use():
    first, port = start_watch("/dev/null")
    try:
        second = subprocess.run([sys.argv[1], "watch", *MD, "--listen", f"127.0.0.1:{port}",
                                 "/dev/null"], capture_output=True, timeout=20)
        assert second.returncode == 2, second
        assert second.stderr.decode() == \
            f"velline: cannot listen on 127.0.0.1:{port}: Address already in use\n", second.stderr
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=20) as page:
            assert page.status == 200
    finally:
        first.kill()
        first.wait()


def message(header, fields, end=b"\x1c"):
    return b"\x1d" + header + b"".join(b"\x1e" + fid + b"\x1f" + value
                                      for fid, value in fields) + end


def test_problems():
    with tempfile.TemporaryDirectory() as work:
        # Files named as given: relative to the folder it runs in.
        folder = "inputs"
        os.mkdir(os.path.join(work, folder))
        with open(os.path.join(work, folder, "long.bin"), "wb") as raw:
            raw.write(message(b"LONG", [(b"22", b"1" * (17 << 20))]))
        with open(os.path.join(work, folder, "inserts.bin"), "wb") as raw:
            raw.write(message(b"QUOTE.A", [(b"<b>\n", b"9" * 500)]) +
                      message(b"QUOTE.B", [(b"22", b"1\x1dQUOTE.C")]) +
                      message(b"QUOTE.D", [(b"22", b"5")]) +
                      message(b"QUOTE.E", [(b"22", b"7")], end=b""))
        watch, port = start_watch(f"{folder}/long.bin", f"{folder}/inserts.bin", cwd=work)
        try:
            wait_until_read(watch)
            found = events(port, lambda found: [n for n, _ in found].count("problem") == 4)
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=20) as page:
                shown = page.read().decode()
        finally:
            watch.kill()
            watch.wait()
    names = [data["record"] for name, data in found if name == "record"]
    assert names == ["QUOTE.B", "QUOTE.D"], names  # the truncated QUOTE.E not applied
    texts = [data["text"] for name, data in found if name == "problem"]
    listed = re.search(r'<ul id="problems">(.*)</ul>', shown).group(1)
    assert [html.unescape(li) for li in re.findall(r"<li>(.*?)</li>", listed)] == texts, listed
    expected = [
        f"{folder}/long.bin: message 1 at byte 0: not decoded: longer than 16777216 bytes",
        f"{folder}/inserts.bin: message 1 at byte 0: decode error in the value of "
        r"field 1 (<b>\x0A) at byte 494: longer than 479 bytes",
        f"{folder}/inserts.bin: message 2 at byte 515: a message start (GS) at byte 528",
        f"{folder}/inserts.bin: message 4 at byte 551: truncated: the input ends "
        "before the message's FS",
    ]
    assert len(texts) == len(expected), texts
    for text, start in zip(texts, expected):
        assert text.startswith(start), (text, start)


def peak_memory(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1)) << 10


def read_changes(subscriber, count, received, progress):
    """Reads the stream into `received` until `count` change events or its end,
    counting them in progress[0] as they come."""
    data = bytearray()
    marker = b"event: change"
    while progress[0] < count:
        block = subscriber.recv(1 << 20)
        if not block:
            break
        start = max(0, len(data) - len(marker) + 1)
        data += block
        progress[0] += data.count(marker, start)
    received.append(bytes(data))


def test_growing_record():
    inserts = [message(b"GROW", [(f"X{n}".encode(), b"A" * 400)]) for n in range(5000)]
    watch, port = start_watch("-", stdin=subprocess.PIPE)
    received = []
    progress = [0]
    try:
        subscriber = socket.create_connection(("127.0.0.1", port), timeout=60)
        subscriber.sendall(f"GET /events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        # Taken on (its state sent) before the inserts go in; it keeps up, as a
        # browser does.
        first = b""
        while b"event: reset" not in first:
            first += subscriber.recv(4096)
        reader = threading.Thread(target=read_changes,
                                  args=(subscriber, 4999, received, progress))
        reader.start()
        # In steps that the subscriber keeps up with, however loaded the
        # machine: a stream that falls far behind is dropped, by design.
        step = 250
        for start in range(0, len(inserts), step):
            watch.stdin.write(b"".join(inserts[start:start + step]))
            watch.stdin.flush()
            deadline = time.monotonic() + 60
            while (progress[0] < start + step - 1 and reader.is_alive()
                   and time.monotonic() < deadline):
                time.sleep(0.01)
        watch.stdin.close()
        wait_until_read(watch)
        found = events(port, lambda found: found and found[-1][0] == "record")
        memory = peak_memory(watch.pid)
        reader.join()
        subscriber.close()
    finally:
        watch.kill()
        watch.wait()
    record = found[-1][1]
    assert record["updates"] == 5000 and len(record["fields"]) == 5000, record["updates"]
    assert memory < 64 << 20, f"{memory >> 20} MB"
    # Every change carries its one field, not the record.
    changes = [json.loads(line[6:]) for line in b"".join(received).decode().split("\n")
               if line.startswith("data: {\"record\":\"GROW\",\"updates\"")][1:]
    assert len(changes) == 4999 and all(len(change["fields"]) == 1 for change in changes), \
        len(changes)


def test_record_bytes():
    """Past 16 MiB of fields the record seen first goes, counted in the note:
    here the one growing record itself, begun again by the inserts after."""
    inserts = b"".join(message(b"GROW", [(f"X{n}".encode(), b"A" * 400)]) for n in range(45000))
    watch, port = start_watch("-", stdin=subprocess.PIPE)
    try:
        watch.stdin.write(inserts)
        watch.stdin.close()
        told = wait_until_read(watch)
        found = events(port, lambda found: found and found[-1][0] == "dropped")
        memory = peak_memory(watch.pid)
    finally:
        watch.kill()
        watch.wait()
    assert any("records dropped to stay within 1000 records and 16 MiB" in line
               for line in told), told
    (_, record), (_, dropped) = found[1:]
    assert 0 < record["updates"] < 45000 - 30000, record["updates"]
    assert dropped["note"].startswith("1 record dropped"), dropped
    assert memory < 96 << 20, f"{memory >> 20} MB"


def test_listen():
    """--listen takes a port of digits only; every spelling of the loopback
    address is served without the warning; a closed standard input is told
    as such, not read from a socket that took its descriptor."""
    for listen in ["127.0.0.1: 80", "127.0.0.1:+80", "127.0.0.1:80 ", "127.0.0.1:", ":80"]:
        run = subprocess.run([sys.argv[1], "watch", *MD, "--listen", listen, "/dev/null"],
                             capture_output=True, timeout=20)
        assert run.returncode == 2 and b"give ADDRESS:PORT" in run.stderr, (listen, run)
    for host in ["127.1.2.3", "[::ffff:127.0.0.1]", "[0:0:0:0:0:0:0:1]", "[::1]", "localhost"]:
        watch = subprocess.Popen([sys.argv[1], "watch", *MD, "--listen", f"{host}:0",
                                  "/dev/null"], stderr=subprocess.PIPE)
        try:
            line = watch.stderr.readline().decode()
            assert line.startswith(f"velline: watch: http://"), (host, line)
        finally:
            watch.kill()
            watch.wait()
    watch = subprocess.Popen(["bash", "-c", 'exec 0<&-; exec "$@"', "-", sys.argv[1], "watch",
                              *MD, "--listen", "127.0.0.1:0", "-"], stderr=subprocess.PIPE)
    try:
        port = re.search(r":(\d+)/", watch.stderr.readline().decode()).group(1)
        told = watch.stderr.readline().decode()
        assert told.startswith("velline: <stdin>: cannot be read: Bad file descriptor"), told
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=20) as page:
            assert page.status == 200
    finally:
        watch.kill()
        watch.wait()


CASES = {"listen": test_listen, "port_in_use": test_port_in_use, "problems": test_problems,
         "growing_record": test_growing_record, "record_bytes": test_record_bytes}
CASES[sys.argv[2]]()
