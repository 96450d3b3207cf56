#!/usr/bin/env python3
"""Runs the program and tells how it ended, for the suite to check: the
program is WebKitWebDriver's child, so its wait status is otherwise lost.

  report_end.py <end file> <program> [args...]

Writes {"status": N} (it exited with N) or {"signal": "SIGSEGV"} (a signal
ended it) to the end file once the program has ended, and then ends the
same way itself. Signals that end a process by request are passed on.
"""
import json
import os
import signal
import subprocess
import sys

end_file, program = sys.argv[1], sys.argv[2:]
child = subprocess.Popen(program)
for passed in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(passed, lambda number, _frame: child.send_signal(number))
code = child.wait()
end = {"status": code} if code >= 0 else {"signal": signal.Signals(-code).name}
with open(end_file + ".part", "w") as out:
    json.dump(end, out)
os.rename(end_file + ".part", end_file)
if code < 0:
    signal.signal(-code, signal.SIG_DFL)
    os.kill(os.getpid(), -code)
sys.exit(code)
