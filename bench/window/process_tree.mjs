// The program's processes as /proc tells them: the program and everything it
// started (the web process, the network process), their CPU time (utime +
// stime) and their proportional set size (PSS). The file-backed part of PSS
// (the libraries' pages) is shared out among every process on the machine
// that maps the same pages, so it shrinks while other web views run; the
// anonymous part is the program's own.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;

/** Every process: pid -> {pid, ppid, comm, ticks, start}. */
export function processTable() {
  const table = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    const close = stat.lastIndexOf(')');
    const fields = stat.slice(close + 2).split(' '); // fields[0] is field 3, the state
    table.set(Number(name), {
      pid: Number(name),
      ppid: Number(fields[1]),
      comm: stat.slice(stat.indexOf('(') + 1, close),
      ticks: Number(fields[11]) + Number(fields[12]),
      start: fields[19],
    });
  }
  return table;
}

/** `root` and all its descendants in `table`, root first. */
export function subtree(table, root) {
  const children = new Map();
  for (const p of table.values()) {
    if (!children.has(p.ppid)) children.set(p.ppid, []);
    children.get(p.ppid).push(p);
  }
  const found = [];
  const queue = table.has(root) ? [table.get(root)] : [];
  while (queue.length > 0) {
    const p = queue.shift();
    found.push(p);
    queue.push(...(children.get(p.pid) ?? []));
  }
  return found;
}

/** The executable a process runs, or null. */
export function executableOf(pid) {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

const NO_MEMORY = { pss: 0, anon: 0, file: 0, shmem: 0 };

/** PSS of a process in kB, whole and by kind. */
function memoryKb(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
    return { pss: field('Pss'), anon: field('Pss_Anon'), file: field('Pss_File'), shmem: field('Pss_Shmem') };
  } catch {
    return NO_MEMORY; // gone meanwhile
  }
}

const mb = (kb) => (kb / 1024).toFixed(1);

function isWebProcess(p) {
  return p.comm.startsWith('WebKitWebProces');
}

/** The program's process tree, read afresh at every look. */
export class ProgramTree {
  constructor(root) {
    this.root = root;
  }

  processes() {
    return subtree(processTable(), this.root);
  }

  /** A CPU reading of the whole tree, or of its web process(es) only. */
  cpu({ webOnly = false } = {}) {
    const processes = this.processes().filter((p) => !webOnly || isWebProcess(p));
    return { at: performance.now(), ticks: new Map(processes.map((p) => [p.pid, p])) };
  }

  /** CPU since `reading`, in % of one core (a process new since then counts whole). */
  cpuPctSince(reading, { webOnly = false } = {}) {
    const now = this.cpu({ webOnly });
    let ticks = 0;
    for (const [pid, p] of now.ticks) {
      const before = reading.ticks.get(pid);
      ticks += p.ticks - (before && before.start === p.start ? before.ticks : 0);
    }
    const seconds = (now.at - reading.at) / 1000;
    return (100 * ticks) / TICKS_PER_SECOND / seconds;
  }

  /** The tree's PSS in MB, whole and by kind: {pss, anon, file, shmem}. */
  memory() {
    return this.#sum(this.processes().map((p) => memoryKb(p.pid)), 1024);
  }

  pssMb() {
    return this.memory().pss;
  }

  /** The tree's PSS by kind and by process, as text (MB). */
  pssText() {
    const each = this.processes().map((p) => [p, memoryKb(p.pid)]);
    const total = this.#sum(each.map(([, m]) => m), 1);
    return (
      `${mb(total.pss)} MB (anon ${mb(total.anon)}, file ${mb(total.file)}, shmem ${mb(total.shmem)}): ` +
      each.map(([p, m]) => `${p.comm} ${mb(m.pss)} (anon ${mb(m.anon)})`).join(', ')
    );
  }

  #sum(memories, divisor) {
    const total = { ...NO_MEMORY };
    for (const m of memories) for (const kind of Object.keys(total)) total[kind] += m[kind] / divisor;
    return total;
  }

  /** Web processes on the machine outside this tree: they share the libraries' pages. */
  otherWebProcesses() {
    const ours = new Set(this.processes().map((p) => p.pid));
    return [...processTable().values()].filter((p) => isWebProcess(p) && !ours.has(p.pid)).length;
  }

  webProcesses() {
    return this.processes().filter(isWebProcess);
  }
}
