#!/usr/bin/env python3
"""The far end of the serial line: a pseudo-terminal whose slave side stands
in for the adapter's device node.

Tells the slave's path on file descriptor 3, then relays: bytes on standard
input go to the line (the program reads them), bytes the program writes come
out on standard output. End of standard input closes the master, which hangs
the line up: the program's next read sees the end of the stream.
"""
import errno
import os
import select
import sys
import tty

master, slave = os.openpty()
# The line stays open from this side too, so that the master never reads
# "no one there" between two sessions of the program; raw, so that nothing
# is echoed or translated before the program sets its own modes.
tty.setraw(slave)
os.write(3, (os.ttyname(slave) + "\n").encode())
os.close(3)

stdin, stdout = sys.stdin.fileno(), sys.stdout.fileno()
try:
    while True:
        ready, _, _ = select.select([master, stdin], [], [])
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError as error:
                if error.errno != errno.EIO:
                    raise
                data = b""
            if data:
                os.write(stdout, data)
        if stdin in ready:
            data = os.read(stdin, 65536)
            if not data:
                break
            view = memoryview(data)
            while view:
                view = view[os.write(master, view):]
finally:
    os.close(master)
    os.close(slave)
