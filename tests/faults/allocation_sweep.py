#!/usr/bin/env python3
"""allocation_sweep.py SHIM FAILURE -- COMMAND...: runs COMMAND once as it
stands, then once for every allocation of that run with that allocation
failed (SHIM preloaded, see failing_allocation.c), and fails unless every run
either gives the whole result (the first run's output and status) or reports
running out of memory:

  status:N   by the exit status N (a C client's VU_ERROR_MEMORY)
  tool       by exit status 2 and "out of memory" on standard error

A run that the C++ runtime ends (std::terminate, when the allocation fails
inside a function declared not to throw) is wrong like any other. The first
run must succeed (exit 0 or 1)."""
import concurrent.futures
import os
import subprocess
import sys
import tempfile


def run(command, environment):
    return subprocess.run(command, env=environment, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


def main():
    shim, failure = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    environment = dict(os.environ, LD_PRELOAD=shim)
    with tempfile.TemporaryDirectory() as scratch:
        count_file = os.path.join(scratch, "count")
        whole = run(command, dict(environment, VELLINE_COUNT_FILE=count_file))
        with open(count_file) as stream:
            count = int(stream.read())
    if whole.returncode not in (0, 1):
        sys.exit("the run without a failure did not succeed: status %d\n%s" %
                 (whole.returncode, whole.stderr.decode(errors="replace")))

    def reported_memory(result):
        if failure == "tool":
            return result.returncode == 2 and b"out of memory" in result.stderr
        return result.returncode == int(failure.split(":")[1])

    def judge(number):
        result = run(command, dict(environment, VELLINE_FAIL_ALLOCATION=str(number)))
        if (result.returncode, result.stdout) == (whole.returncode, whole.stdout):
            return None
        if reported_memory(result):
            return None
        return "allocation %d failed: status %d, %d bytes of output\n%s" % (
            number, result.returncode, len(result.stdout),
            result.stderr.decode(errors="replace")[-400:])

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        verdicts = list(pool.map(judge, range(1, count + 1)))
    wrong = [verdict for verdict in verdicts if verdict]
    print("%d runs, %d wrong" % (count, len(wrong)))
    for verdict in wrong[:20]:
        print(verdict)
    sys.exit(1 if wrong else 0)


main()
