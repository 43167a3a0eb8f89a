#!/usr/bin/env python3
"""The pages of velline in a real browser (Debian's headless chromium), and
the event stream of velline watch read over HTTP.

    browser_test.py VELLINE MODE [SCREENSHOT]

MODE is one of
  watch   velline watch on an ephemeral loopback port, inserts fed through a
          pipe with pauses; after each, the page as chromium builds it shows
          the expected rows, and so does a page left open, changed in place
          (rows, marks, fields); a malformed insert shows as a problem; the
          final page is kept as a screenshot at SCREENSHOT; a page of another
          host name that resolves to the loopback address reads nothing
  events  the same feed, the event stream read directly: a reset, then a
          record event per insert with the rows, a problem for the malformed;
          and past 1000 records the first seen dropped
  html    velline pages on inserts made by page-update shows the new page; the
          file of velline pages --html opened in chromium: its grids are
          the grids of velline pages for the same input, and a row holding
          <script> shows as text; past its step limit the timeline keeps the
          last steps and says so
Run from the top of the source tree."""
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.request

MD = ["--dir", "examples/marketdata"]
PAGES = "tools/tests/inputs/pages"
FIRST = open(f"{PAGES}/to_1432.hex", "rb").read()
SECOND = open(f"{PAGES}/1432_to_1433.hex", "rb").read()
# An insert whose header runs past its 31 bytes: a decode error.
MALFORMED = b"1D " + b"41 " * 40 + b"1E 32 32 1F 31 1C\n"


def sanitized_rows(path):
    """The rows of a page image as page-update sends them: sanitized, 64 wide, 14 rows."""
    lines = subprocess.run([VELLINE, "sanitize", "--page", "P", path], capture_output=True,
                           check=True).stdout.decode().split("\n")[:-1]
    return [line.ljust(64) for line in lines] + [" " * 64] * (14 - len(lines))


class Texts(html.parser.HTMLParser):
    """The text of every <span class="text">, of #dropped and of each <li> under
    #problems, and the count of scripts."""

    def __init__(self):
        super().__init__()
        self.rows, self.problems, self.scripts, self.note = [], [], 0, ""
        self._in_row = self._in_problems = self._in_li = self._in_note = False
        self._depth = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "script":
            self.scripts += 1
        if self._in_row:
            self._depth += 1
        elif tag == "span" and attrs.get("class") == "text":
            self._in_row, self._depth = True, 0
            self.rows.append("")
        if tag == "p" and attrs.get("id") == "dropped":
            self._in_note = True
        if tag == "ul" and attrs.get("id") == "problems":
            self._in_problems = True
        if tag == "li" and self._in_problems:
            self._in_li = True
            self.problems.append("")

    def handle_endtag(self, tag):
        if self._in_row:
            if self._depth == 0:
                self._in_row = False
            else:
                self._depth -= 1
        if tag == "li":
            self._in_li = False
        if tag == "p":
            self._in_note = False
        if tag == "ul":
            self._in_problems = False

    def handle_data(self, data):
        if self._in_row:
            self.rows[-1] += data
        if self._in_li:
            self.problems[-1] += data
        if self._in_note:
            self.note += data


def chromium(url, *extra):
    with tempfile.TemporaryDirectory() as profile:
        args = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", f"--user-data-dir={profile}", *extra, url]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        return subprocess.run(args, capture_output=True, timeout=120, check=True).stdout.decode()


def dom(url):
    parser = Texts()
    parser.feed(chromium(url, "--dump-dom"))
    return parser


class Browser:
    """A headless chromium kept open on a page, driven over its DevTools pipe
    (descriptors 3 and 4), so that a test can read the page as events change it."""

    def __init__(self):
        self._profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        to_read, self._to = os.pipe()
        self._from, from_write = os.pipe()

        def pipes():
            ours = os.dup(to_read), os.dup(from_write)
            os.dup2(ours[0], 3)
            os.dup2(ours[1], 4)
        args = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--remote-debugging-pipe",
                f"--user-data-dir={self._profile.name}", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self._process = subprocess.Popen(args, preexec_fn=pipes, close_fds=False,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_read)
        os.close(from_write)
        self._id, self._buffer, self._session = 0, b"", None
        page = [t for t in self._call("Target.getTargets")["targetInfos"] if t["type"] == "page"]
        self._session = self._call("Target.attachToTarget", targetId=page[0]["targetId"],
                                   flatten=True)["sessionId"]

    def _call(self, method, **params):
        self._id += 1
        message = {"id": self._id, "method": method, "params": params}
        if self._session:
            message["sessionId"] = self._session
        os.write(self._to, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self._buffer:
                block = os.read(self._from, 1 << 16)
                assert block, "chromium ended"
                self._buffer += block
            text, self._buffer = self._buffer.split(b"\0", 1)
            reply = json.loads(text)
            if reply.get("id") == self._id:
                assert "error" not in reply, reply
                return reply["result"]

    def open(self, url):
        self._call("Page.navigate", url=url)

    def value(self, expression):
        """The value of a JavaScript expression in the page."""
        return self._call("Runtime.evaluate", expression=expression,
                          returnByValue=True)["result"].get("value")

    def close(self):
        """Ends chromium as a user would, so that its helpers have left the
        profile before it is removed."""
        try:
            self._session = None  # a command of the browser, not of the page
            self._call("Browser.close")
            self._process.wait(timeout=30)
        except (AssertionError, OSError, subprocess.TimeoutExpired):
            self._process.kill()
            self._process.wait()
        os.close(self._to)
        os.close(self._from)
        self._profile.cleanup()


# The rows of the grids and the fields of QUOTE.LIVE, as the page shows them.
ROWS = "Array.from(document.querySelectorAll('section.record .text')).map(t => t.textContent)"
FIELDS = ("Array.from(document.querySelectorAll('section[data-record=\"QUOTE.LIVE\"] tr'))"
          ".map(r => [r.cells[0].textContent, r.cells[1].textContent])")
MARKED = "document.querySelectorAll('.grid .changed').length"


def start_watch():
    watch = subprocess.Popen([VELLINE, "watch", "--hex", *MD, "--listen", "127.0.0.1:0", "-"],
                             stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    line = watch.stderr.readline().decode()
    url = re.search(r"http://127\.0\.0\.1:\d+/", line)
    assert url, line
    return watch, url.group(0)


def feed(watch, data):
    watch.stdin.write(data)
    watch.stdin.flush()
    time.sleep(0.5)  # a pause, as a live feed makes them


def wait_for(fn, what):
    for _ in range(50):
        if fn():
            return
        time.sleep(0.2)
    raise AssertionError(f"never saw {what}")


def test_watch(screenshot):
    watch, url = start_watch()
    browser = Browser()
    try:
        feed(watch, FIRST)
        wait_for(lambda: dom(url).rows == sanitized_rows("examples/pages/rates_1432.txt"),
                 "the rows of rates_1432")
        # A page left open follows the changes as they come.
        browser.open(url)
        wait_for(lambda: browser.value(ROWS) == sanitized_rows("examples/pages/rates_1432.txt"),
                 "the first state in the open page")
        feed(watch, MALFORMED + SECOND)
        wait_for(lambda: browser.value(ROWS) == sanitized_rows("examples/pages/rates_1433.txt"),
                 "the rows of rates_1433 in the open page")
        assert browser.value(MARKED) > 0
        assert browser.value("document.querySelector('.updates').textContent") == "2 updates"
        feed(watch, b"1D 51 55 4F 54 45 2E 4C 49 56 45 1E 32 32 1F 31 1C\n"
                    b"1D 51 55 4F 54 45 2E 4C 49 56 45 1E 32 35 1F 33 1E 32 32 1F 32 1C\n")
        wait_for(lambda: browser.value(FIELDS) == [["BID", "2"], ["ASK", "3"]],
                 "the fields of QUOTE.LIVE in the open page")
        wait_for(lambda: dom(url).rows == sanitized_rows("examples/pages/rates_1433.txt"),
                 "the rows of rates_1433")
        page = dom(url)
        assert any("decode error in the header" in p for p in page.problems), page.problems
        chromium(url, f"--screenshot={os.path.abspath(screenshot)}", "--window-size=760,640",
                 "--hide-scrollbars")
        assert os.path.getsize(screenshot) > 1000
        assert watch.poll() is None, "watch ended"
        # A page of another site whose name resolves to the loopback address
        # reads nothing: neither the page nor the stream.
        port = url.rsplit(":", 1)[1].rstrip("/")
        rebound = chromium(f"http://attacker.example:{port}/", "--dump-dom",
                           "--host-resolver-rules=MAP attacker.example 127.0.0.1")
        assert "421 Misdirected Request" in rebound and "PAGE.SAMPLE" not in rebound, rebound
        for path in ["", "events"]:
            request = urllib.request.Request(url + path, headers={"Host": "attacker.example"})
            try:
                urllib.request.urlopen(request)
                raise AssertionError(f"{path} served to another host")
            except urllib.error.HTTPError as error:
                assert error.code == 421, (path, error.code)
        # Nothing but its own page, script and event stream.
        for path in ["index.html", "etc/passwd", "script.js/..", "../"]:
            try:
                urllib.request.urlopen(url + path)
                raise AssertionError(f"{path} served")
            except urllib.error.HTTPError as error:
                assert error.code in (400, 404), (path, error.code)
    finally:
        browser.close()
        watch.kill()
        watch.wait()


def read_events(stream, count):
    """The next `count` events of an open stream, as (name, data)."""
    found, name = [], None
    while len(found) < count:
        line = stream.readline().decode().rstrip("\n")
        if line.startswith("event: "):
            name = line[7:]
        elif line.startswith("data: "):
            found.append((name, json.loads(line[6:])))
    return found


def open_events(url, count):
    """The event stream, after its first `count` events (the state as it
    stands when it opens), so that the server has taken the client on
    before the test feeds it more."""
    stream = urllib.request.urlopen(url + "events", timeout=20)
    return stream, read_events(stream, count)


def events(url, count):
    """The first `count` events of the stream, as (name, data)."""
    stream, found = open_events(url, count)
    stream.close()
    return found


def test_events():
    watch, url = start_watch()
    try:
        assert events(url, 1) == [("reset", {})]
        feed(watch, FIRST)
        (reset, _), (name, record) = events(url, 2)
        assert (reset, name, record["record"], record["updates"]) == \
            ("reset", "record", "PAGE.SAMPLE", 1)
        assert record["rows"] == sanitized_rows("examples/pages/rates_1432.txt")
        # reset, the record, then the problem and what the second insert changed
        stream, found = open_events(url, 2)
        feed(watch, MALFORMED + SECOND)
        found += read_events(stream, 2)
        kinds, datas = [name for name, _ in found], [data for _, data in found]
        assert kinds == ["reset", "record", "problem", "change"], kinds
        assert "decode error in the header" in datas[2]["text"], datas[2]
        first, change = datas[1], datas[3]
        rows = list(first["rows"])
        for n, text in change["rows"]:
            rows[n - 1] = text
        assert rows == sanitized_rows("examples/pages/rates_1433.txt")
        assert len(change["rows"]) < 14, "unchanged rows sent again"
        assert change["changed"] and {r for r, _ in change["changed"]} == \
            {n for n, _ in change["rows"]}
        # a new subscriber gets the whole record as it stands
        (_, _), (_, record), (_, problem) = events(url, 3)
        assert record["rows"] == rows and record["updates"] == 2, record
    finally:
        watch.kill()
        watch.wait()


def test_record_cap():
    """Past 1000 records the first seen go, each with a dropped event, counted in
    one note of the page, told once on standard error, the problems left alone."""
    watch, url = start_watch()
    try:
        inserts = b"".join(b"1D " + f"R{n:04}".encode().hex(" ").encode() + b" 1E 32 32 1F 31 1C\n"
                           for n in range(1200))
        stream, _ = open_events(url, 1)
        feed(watch, inserts)
        dropped = []
        while len(dropped) < 200:
            name, data = read_events(stream, 1)[0]
            if name == "dropped":
                dropped.append(data["record"])
        assert dropped == [f"R{n:04}" for n in range(200)], dropped
        assert data["note"].startswith("200 records dropped"), data
        page = dom(url)
        assert page.note.startswith("200 records dropped") and page.note.endswith("R0199"), page.note
        assert page.problems == [], page.problems
    finally:
        watch.kill()
        watch.wait()
    told = [line for line in watch.stderr.read().decode().split("\n") if "dropped" in line]
    assert len(told) == 1 and "R0000" in told[0], told


def test_html():
    inputs = ["--hex", *MD, f"{PAGES}/to_1432.hex", f"{PAGES}/1432_to_1433.hex"]
    with tempfile.TemporaryDirectory() as work:
        # Replaying page-update OLD NEW onto OLD's image gives NEW's.
        text = subprocess.run([VELLINE, "pages", *inputs], check=True,
                              capture_output=True).stdout.decode()
        grid = [line[5:-1] for line in text.split("\n") if re.match(r"^ {0,2}\d+ \|", line)]
        assert grid == sanitized_rows("examples/pages/rates_1433.txt"), grid
        for args in [inputs, [*MD, f"{PAGES}/escapes.bin"]]:
            page = os.path.join(work, "pages.html")
            subprocess.run([VELLINE, "pages", "--html", page, *args], check=True,
                           capture_output=True)
            text = subprocess.run([VELLINE, "pages", *args], check=True,
                                  capture_output=True).stdout.decode()
            grid = [line[5:-1] for line in text.split("\n") if re.match(r"^ {0,2}\d+ \|", line)]
            shown = dom("file://" + page)
            assert shown.rows == grid, (shown.rows, grid)
            assert shown.scripts == 2, shown.scripts  # the steps and the script, nothing else
    assert grid[0].startswith("<script>alert(1)</script>")
    test_html_bounded()


def test_html_bounded():
    """Past its step limit the timeline holds the last steps, says what it left
    out, and its first position shows the pages as they stood then."""
    limit, count = 10000, 10050
    row = "ROW64_1".encode().hex(" ").encode()
    inserts = b"".join(b"1D " + b"PAGE.BIG".hex(" ").encode() + b" 1E " + row + b" 1F " +
                       f"{n:064}".encode().hex(" ").encode() + b" 1C\n" for n in range(count))
    with tempfile.TemporaryDirectory() as work:
        source, page = os.path.join(work, "inserts.hex"), os.path.join(work, "pages.html")
        with open(source, "wb") as out:
            out.write(inserts)
        subprocess.run([VELLINE, "pages", "--hex", *MD, "--html", page, source], check=True,
                       capture_output=True)
        with open(page) as document:
            text = document.read()
        assert len(text) < 2 << 20, len(text)
        assert (f"The timeline holds the last {limit} of {count} inserts that changed a page: "
                f"it begins after insert {count - limit}") in text, text[:2000]
        assert dom("file://" + page).rows[0] == f"{count - 1:064}"
        # The slider at its start: as after the first insert held.
        with open(page, "w") as document:
            document.write(text.replace(f'value="{limit}"', 'value="0"'))
        assert dom("file://" + page).rows[0] == f"{count - limit - 1:064}"


VELLINE, MODE = sys.argv[1], sys.argv[2]
if MODE == "watch":
    test_watch(sys.argv[3])
elif MODE == "events":
    test_events()
    test_record_cap()
elif MODE == "html":
    test_html()
else:
    sys.exit(f"unknown mode {MODE}")
