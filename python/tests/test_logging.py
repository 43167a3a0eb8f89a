import logging
import os
import subprocess
import sys
import textwrap

import vellineutils
from vellineutils import FieldType


def test_library_lines_reach_python_logging_at_their_levels(market_data, fresh_throttle, caplog):
    caplog.set_level(logging.DEBUG, logger="vellineutils")
    vellineutils.route_logging()
    try:
        vellineutils.destroy_dictionary()
        vellineutils.dictionary()
        verdict = vellineutils.validate("12.5", FieldType.INTEGER)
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
        vellineutils.validate("12.5", FieldType.INTEGER)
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
