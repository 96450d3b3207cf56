// Drives paced_writer (see paced_writer.c): the device's end of the line,
// writing the counter pattern at a set pace into the master of the serial
// fixture's pseudo-terminal.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import readline from 'node:readline';
import { processTable } from './process_tree.mjs';

function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
  } catch {
    return [];
  }
}

/** The device helper this process started, and the fd of its master. */
function helperMaster() {
  const helpers = [...processTable().values()].filter(
    (p) => p.ppid === process.pid && commandLine(p.pid).some((arg) => arg.endsWith('pty_device.py')),
  );
  if (helpers.length !== 1) throw new Error(`expected one pty_device.py, found ${helpers.length}`);
  const pid = helpers[0].pid;
  const fds = fs.readdirSync(`/proc/${pid}/fd`).filter((fd) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === '/dev/ptmx';
    } catch {
      return false;
    }
  });
  if (fds.length !== 1) throw new Error(`expected one master in pty_device.py, found ${fds.length}`);
  return { pid, fd: Number(fds[0]) };
}

export class PacedWriter {
  #process;
  #lines;
  #exited;

  /** Starts the writer on the line whose slave side is `slave` (/dev/pts/N). */
  static async start(binary, slave) {
    const pts = slave.match(/^\/dev\/pts\/(\d+)$/)?.[1];
    if (pts === undefined) throw new Error(`not a pseudo-terminal: ${slave}`);
    const { pid, fd } = helperMaster();
    const writer = new PacedWriter();
    writer.#process = spawn(binary, [String(pid), String(fd), pts], { stdio: ['pipe', 'pipe', 'inherit'] });
    writer.#exited = once(writer.#process, 'exit');
    writer.#lines = readline.createInterface({ input: writer.#process.stdout })[Symbol.asyncIterator]();
    return writer;
  }

  async #request(command) {
    this.#process.stdin.write(command + '\n');
    const { value, done } = await this.#lines.next();
    if (done) throw new Error(`paced_writer ended on "${command}"`);
    const m = value.match(/^done (\d+) (\d+) (\d+) (\d+) (\d+) (\d+)$/);
    if (!m) throw new Error(`paced_writer: ${value}`);
    const [first, end, bytes, writes, maxLate, maxWrite] = m.slice(1).map(Number);
    // Wall-clock times in ms since the epoch, as the host's other clocks give them.
    return {
      first: first / 1000,
      end: end / 1000,
      bytes,
      writes,
      maxLateMs: maxLate / 1000,
      maxWriteMs: maxWrite / 1000,
    };
  }

  /** One write of the `count` bytes from `position` on, at once. */
  write(position, count) {
    return this.#request(`write ${position} ${count}`);
  }

  /** `seconds` of `rate` bytes/s in `chunk`-byte writes from `position` on. */
  pace(position, rate, chunk, seconds) {
    return this.#request(`pace ${position} ${rate} ${chunk} ${seconds}`);
  }

  async stop() {
    if (!this.#process || this.#process.exitCode !== null || this.#process.signalCode !== null) return;
    this.#process.stdin.end();
    const timer = setTimeout(() => this.#process.kill('SIGKILL'), 2000);
    await this.#exited;
    clearTimeout(timer);
  }
}
