import logging
import os
import subprocess
import sys
import textwrap
import threading

import vellineutils
from vellineutils import FieldType

from conftest import EXAMPLES


def test_library_lines_reach_python_logging_at_their_levels(market_data, fresh_throttle, caplog):
    caplog.set_level(logging.DEBUG, logger="vellineutils")
    vellineutils.route_logging()
    try:
        vellineutils.destroy_dictionary()
        vellineutils.dictionary()
        verdict = vellineutils.validate("12.5", FieldType.INTEGER, log=True)
    finally:
        vellineutils.route_logging(None)
    assert [(r.name, r.levelno, r.getMessage()) for r in caplog.records] == [
        ("vellineutils", logging.DEBUG,
         "Searching for appendix_a in directory %s%s" % (market_data, os.sep)),
        ("vellineutils", logging.ERROR, verdict.explanation),
    ]
    # Routed elsewhere, the lines leave the package's logger.
    caplog.clear()
    vellineutils.route_logging("elsewhere")
    try:
        vellineutils.validate("12.5", FieldType.INTEGER, log=True)
    finally:
        vellineutils.route_logging(None)
    assert [r.name for r in caplog.records] == ["elsewhere"]


def test_page_warnings_come_once_per_process():
    # A process of its own: the sanitizer's notices are once per process.
    script = textwrap.dedent("""
        import logging, vellineutils
        lines = []
        class Collect(logging.Handler):
            def emit(self, record):
                lines.append((record.levelname, record.getMessage()[:30]))
        logger = logging.getLogger("pages")
        logger.addHandler(Collect())
        logger.setLevel(logging.DEBUG)
        vellineutils.route_logging(logger)
        vellineutils.sanitize("ab{", "P1")
        vellineutils.sanitize("cd}", "P2")
        print(lines)
    """)
    output = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True,
                            text=True).stdout
    assert output.strip() == str([("WARNING", "Insert to page P1 contained lo"),
                                  ("WARNING", "Insert to Quarn page P1 contai")])


def test_nothing_reaches_standard_error_unless_logging_is_configured():
    script = textwrap.dedent("""
        import logging, sys, vellineutils
        assert any(isinstance(h, logging.NullHandler)
                   for h in logging.getLogger("vellineutils").handlers)
        vellineutils.setup(sys.argv[1])
        vellineutils.dictionary()
        vellineutils.validate("x", vellineutils.FieldType.INTEGER, log=True)
        vellineutils.sanitize("ab{", "P")
        logging.basicConfig(format="%(name)s: %(message)s")
        vellineutils.validate("y", vellineutils.FieldType.INTEGER, log=True)
    """)
    result = subprocess.run([sys.executable, "-c", script, str(EXAMPLES / "marketdata")],
                            capture_output=True, text=True, check=True)
    assert result.stderr == "vellineutils: [y] is an invalid integer - not a valid number.\n"


def test_debug_lines_pass_only_once_asked_for():
    # A process of its own: the application logs everything, the package's
    # logger stays at WARNING until set_log_level lowers it.
    script = textwrap.dedent("""
        import logging, sys, vellineutils
        logging.basicConfig(level=logging.DEBUG, format="%(levelname)s %(message)s")
        vellineutils.setup(sys.argv[1])
        vellineutils.dictionary()
        vellineutils.destroy_dictionary()
        vellineutils.set_log_level("DEBUG")
        vellineutils.dictionary()
    """)
    directory = str(EXAMPLES / "marketdata")
    result = subprocess.run([sys.executable, "-c", script, directory],
                            capture_output=True, text=True, check=True)
    assert result.stderr == "DEBUG Searching for appendix_a in directory %s%s\n" % (
        directory, os.sep)


def test_set_log_level_names_what_it_takes():
    for level, error in [("verbose", ValueError), (None, TypeError), (2.0, TypeError),
                         (True, TypeError)]:
        try:
            vellineutils.set_log_level(level)
        except error as raised:
            assert str(raised).startswith("level must be")
        else:
            raise AssertionError("set_log_level(%r) raised nothing" % (level,))
    assert logging.getLogger("vellineutils").level == logging.WARNING


class Collect(logging.Handler):
    def __init__(self):
        super().__init__()
        self.lines = []

    def emit(self, record):
        self.lines.append(record.getMessage())


def test_no_line_is_lost_while_threads_validate_and_each_explanation_is_its_own(clock):
    # Every read of the clock is a minute later: the throttle lets through
    # ten rejections of every eleven.
    def later():
        clock.now += 61
        return clock.now

    vellineutils.set_calendar_clock(later)
    collect = Collect()
    logger = logging.getLogger("vellineutils")
    logger.addHandler(collect)
    logger.setLevel(logging.DEBUG)
    barrier = threading.Barrier(2)
    verdicts = {}

    def validate(prefix):
        barrier.wait()
        verdicts[prefix] = [(prefix + str(n), vellineutils.validate(prefix + str(n),
                                                                   FieldType.INTEGER, log=True))
                            for n in range(1000)]

    try:
        workers = [threading.Thread(target=validate, args=(p,)) for p in ("a", "b")]
        for worker in workers:
            worker.start()
        for worker in workers:
            worker.join()
    finally:
        logger.removeHandler(collect)
        logger.setLevel(logging.NOTSET)
    for pairs in verdicts.values():
        for value, verdict in pairs:
            assert verdict.explanation == "[%s] is an invalid integer - not a valid number." % value
    explanations = {verdict.explanation for pairs in verdicts.values() for _, verdict in pairs}
    logged = [line for line in collect.lines if not line.startswith("Suppressing")]
    assert len(logged) >= 1800 and set(logged) <= explanations
