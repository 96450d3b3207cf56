// The serial device at the far end of the line: the test holds the master
// side of a pseudo-terminal (through pty_device.py), reads what the program
// sends and writes what the program must receive.
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { LIVENESS_MS, waitUntil } from './wait.mjs';

const run = promisify(execFile);
const helper = path.join(path.dirname(fileURLToPath(import.meta.url)), 'pty_device.py');

export class SerialDevice {
  #process;
  #received = Buffer.alloc(0);
  #closed = false;

  /** Opens a new line; `slave` is the path of the side the program opens. */
  static async open() {
    const device = new SerialDevice();
    await device.#start();
    return device;
  }

  async #start() {
    this.#process = spawn('python3', [helper], { stdio: ['pipe', 'pipe', 'inherit', 'pipe'] });
    this.#process.stdout.on('data', (chunk) => {
      this.#received = Buffer.concat([this.#received, chunk]);
    });
    let told = '';
    const pathTold = new Promise((resolve, reject) => {
      this.#process.stdio[3].on('data', (chunk) => {
        told += chunk.toString();
        if (told.includes('\n')) resolve(told.trim());
      });
      this.#process.once('exit', (code) => reject(new Error(`pty_device.py ended (${code})`)));
    });
    this.slave = await pathTold;
  }

  /** Writes bytes to the program. */
  async write(bytes) {
    if (!this.#process.stdin.write(Buffer.from(bytes))) await once(this.#process.stdin, 'drain');
  }

  /**
   * Writes `chunk` bytes every `everyMs` milliseconds, as a device that
   * streams at a steady rate (64 bytes every 5.5 ms fill a line at 115200
   * baud), until `stop()` of the answer.
   */
  stream(chunk, everyMs) {
    const bytes = Buffer.alloc(chunk, 0x5a);
    let stopped = false;
    const writing = (async () => {
      const started = performance.now();
      let sent = 0;
      while (!stopped) {
        const due = Math.floor((performance.now() - started) / everyMs);
        for (; sent < due && !stopped; sent++) await this.write(bytes);
        await new Promise((resolve) => setTimeout(resolve, 1));
      }
    })();
    return {
      stop: async () => {
        stopped = true;
        await writing;
      },
    };
  }

  /** Everything the program has sent and not yet taken. */
  take() {
    const got = this.#received;
    this.#received = Buffer.alloc(0);
    return got;
  }

  /** Waits until the program has sent at least `count` bytes; takes them all. */
  async receive(count, what = `${count} byte(s) from the program`) {
    await waitUntil(() => this.#received.length >= count, what);
    return this.take();
  }

  /**
   * The line settings the program put on the tty, read from the slave side:
   * {speed, dataBits, parity, stopBits, raw}.
   */
  async lineSettings() {
    const { stdout } = await run('python3', ['-c', LINE_SETTINGS, this.slave]);
    return JSON.parse(stdout);
  }

  /** Pulls the device away: closes the master, the program's reads see the end of the stream. */
  async close() {
    if (this.#closed) return;
    this.#closed = true;
    const exited = once(this.#process, 'exit');
    this.#process.stdin.end();
    await Promise.race([
      exited,
      new Promise((_, reject) =>
        setTimeout(() => reject(new Error('pty_device.py did not end')), LIVENESS_MS).unref(),
      ),
    ]);
  }
}

const LINE_SETTINGS = `
import json, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(fd)
os.close(fd)
speeds = {getattr(termios, n): int(n[1:]) for n in dir(termios) if n[0] == 'B' and n[1:].isdigit()}
sizes = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}
print(json.dumps({
    "speed": speeds.get(ospeed),
    "dataBits": sizes[cflag & termios.CSIZE],
    "parity": "none" if not cflag & termios.PARENB else ("odd" if cflag & termios.PARODD else "even"),
    "stopBits": 2 if cflag & termios.CSTOPB else 1,
    "raw": not lflag & (termios.ICANON | termios.ECHO | termios.ISIG) and not oflag & termios.OPOST,
}))
`;
