import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogDirection, LogEntry } from '../session/types';
import { CommunicationLog } from './CommunicationLog';
import { csvFileName } from './csv';
import { LogStore, logViewOf } from './logStore';

const t0 = Date.UTC(2024, 4, 6, 9, 8, 7, 65);
const entry = (direction: LogDirection, message: string, offset = 0): LogEntry => ({
  timestamp: t0 + offset,
  direction,
  message,
});

const mixed = [
  entry('info', 'Opened COM3 @ 115200 baud (timeout: 1000ms)'),
  entry('tx', 'ASCII: say "hi", twice'),
  entry('rx', '01 03 02', 1000),
  entry('error', 'Send failed: Not connected\nretry'),
];

let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  writeText = vi.fn().mockResolvedValue(undefined);
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});

function renderLog(entries: LogEntry[], onExport = vi.fn()) {
  render(<CommunicationLog entries={logViewOf(entries)} onExport={onExport} />);
  return onExport;
}

const lines = () => screen.queryAllByTitle('Click to copy').map((l) => l.textContent);
const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

describe('CommunicationLog view', () => {
  it('shows the empty text and offers no export without entries', () => {
    renderLog([]);
    expect(screen.getByText('Communication log will appear here')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Export' })).not.toBeInTheDocument();
  });

  it.each([
    ['All', ['09:08:07──Opened', '09:08:07TXASCII', '09:08:08RX01 03 02', '09:08:07✗Send failed']],
    ['TX', ['09:08:07TXASCII']],
    ['RX', ['09:08:08RX01 03 02']],
    ['Info', ['09:08:07──Opened']],
  ])('filters %s', (filter, starts) => {
    renderLog(mixed);
    press(filter);
    expect(screen.getByRole('button', { name: filter })).toHaveAttribute('aria-pressed', 'true');
    const shown = lines();
    expect(shown).toHaveLength(starts.length);
    starts.forEach((start, i) => expect(shown[i]).toMatch(new RegExp('^' + start.replace(/[()]/g, '\\$&'))));
  });

  it('renders the newest 500 lines under a count of the hidden ones', () => {
    const many = Array.from({ length: 1200 }, (_, i) => entry('rx', `#${i}`));
    renderLog(many);
    const shown = lines();
    expect(shown).toHaveLength(500);
    expect(shown[0]).toContain('#700');
    expect(shown[499]).toContain('#1199');
    expect(screen.getByText('700 older entries hidden')).toBeInTheDocument();
  });

  it('counts the hidden entries of the log as shown when it renders before the next showing', () => {
    const store = new LogStore();
    for (let i = 0; i < 600; i += 1) store.append(entry('rx', `#${i}`));
    render(<CommunicationLog entries={store.view()} onExport={vi.fn()} />);
    // Entries of a stream that the log has not been shown yet.
    for (let i = 600; i < 610; i += 1) store.append(entry('rx', `#${i}`));
    press('Export');
    expect(screen.getByRole('menu')).toBeInTheDocument();
    expect(screen.getByText('100 older entries hidden')).toBeInTheDocument();
    expect(lines()[499]).toContain('#599');
  });

  it('renders only the new lines as entries come, also while the window of 500 slides', () => {
    const store = new LogStore();
    let reads = 0; // a line reads its message once per render of its own
    const add = (count: number) => {
      for (let i = 0; i < count; i += 1) {
        const stored = store.append(entry('rx', `#${store.view().appended()}`));
        const message = stored.message;
        Object.defineProperty(stored, 'message', { get: () => ((reads += 1), message) });
      }
      const view = store.view();
      reads = 0;
      return view;
    };
    const { rerender } = render(<CommunicationLog entries={add(499)} onExport={vi.fn()} />);
    expect(reads).toBe(499);
    rerender(<CommunicationLog entries={add(1)} onExport={vi.fn()} />);
    expect(reads).toBe(1);
    rerender(<CommunicationLog entries={add(3)} onExport={vi.fn()} />);
    expect(reads).toBe(3);
    expect(screen.getByText('3 older entries hidden')).toBeInTheDocument();
    expect(lines()[0]).toContain('#3');
    expect(lines()[499]).toContain('#502');
  });

  it('shows line breaks of a message as blanks', () => {
    renderLog([entry('error', 'first\nsecond')]);
    expect(lines()[0]).toContain('first second');
  });
});

describe('copying', () => {
  afterEach(() => vi.useRealTimers());

  it('copies one line without milliseconds and marks it "Copied" for 800 ms', async () => {
    vi.useFakeTimers();
    renderLog(mixed);
    fireEvent.click(screen.getAllByTitle('Click to copy')[3]);
    await act(async () => {});
    expect(writeText).toHaveBeenCalledWith('09:08:07 ✗ Send failed: Not connected\nretry');
    expect(within(screen.getAllByTitle('Click to copy')[3]).getByText('Copied')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(799));
    expect(screen.getByText('Copied')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText('Copied')).not.toBeInTheDocument();
  });

  it('shows nothing when the clipboard refuses the line', async () => {
    writeText.mockRejectedValue(new Error('denied'));
    renderLog(mixed);
    fireEvent.click(screen.getAllByTitle('Click to copy')[0]);
    await act(async () => {});
    expect(screen.queryByText('Copied')).not.toBeInTheDocument();
  });

  it('copies every filtered entry, not only the rendered ones, with a notice for 1500 ms', () => {
    vi.useFakeTimers();
    const many = Array.from({ length: 600 }, (_, i) => entry(i % 2 ? 'tx' : 'rx', `m${i}`));
    renderLog(many);
    press('RX');
    press('Export');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Copy All to Clipboard' }));
    const copied = writeText.mock.calls[0][0] as string;
    expect(copied.split('\n')).toHaveLength(300);
    expect(copied.startsWith('09:08:07 RX m0\n09:08:07 RX m2\n')).toBe(true);
    expect(copied.endsWith('m598')).toBe(true);
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Copied to clipboard');
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('closes the menu on a press outside it', () => {
    renderLog(mixed);
    press('Export');
    expect(screen.getByRole('menu')).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'Export to CSV' }));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });
});

describe('CSV export', () => {
  let blobs: Blob[];
  let clicked: { href: string; download: string }[];
  beforeEach(() => {
    blobs = [];
    clicked = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:tallowick/1';
    });
    URL.revokeObjectURL = vi.fn();
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download });
    });
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it('writes quoted messages with milliseconds and labels as UTF-8 and names the file by the UTC second', async () => {
    vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] });
    vi.setSystemTime(new Date('2026-12-14T21:47:34.999Z'));
    const onExport = renderLog(mixed);
    press('Export');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Export to CSV' }));

    const name = 'modbus-log-2026-12-14T21-47-34.csv';
    expect(clicked).toEqual([{ href: 'blob:tallowick/1', download: name }]);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:tallowick/1');
    expect(onExport).toHaveBeenCalledWith(name);
    expect(blobs[0].type).toBe('text/csv');
    const bytes = new Uint8Array(await blobs[0].arrayBuffer());
    expect(new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes)).toBe(
      [
        'Timestamp,Direction,Message',
        '09:08:07.065,──,"Opened COM3 @ 115200 baud (timeout: 1000ms)"',
        '09:08:07.065,TX,"ASCII: say ""hi"", twice"',
        '09:08:08.065,RX,"01 03 02"',
        '09:08:07.065,✗,"Send failed: Not connected\nretry"',
      ].join('\n'),
    );
    expect(bytes[0]).not.toBe(0xef); // no byte-order mark
    expect(screen.getByRole('status')).toHaveTextContent('Saved: ~/Downloads/' + name);
    act(() => vi.advanceTimersByTime(3000));
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('says "No matching entries" when the filter leaves nothing, and still exports the header', async () => {
    const onExport = renderLog([entry('rx', 'AA')]);
    press('TX');
    expect(screen.getByText('No matching entries')).toBeInTheDocument();
    press('Export');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Export to CSV' }));
    expect(await blobs[0].text()).toBe('Timestamp,Direction,Message');
    expect(onExport).toHaveBeenCalledWith(clicked[0].download);
  });

  it('exports every filtered entry beyond the 500 shown', async () => {
    renderLog(Array.from({ length: 1200 }, (_, i) => entry('rx', `#${i}`)));
    press('Export');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Export to CSV' }));
    const text = await blobs[0].text();
    expect(text.split('\n')).toHaveLength(1201);
  });

  it('gives two exports within one second the same name', () => {
    expect(csvFileName(new Date('2026-01-02T03:04:05.001Z'))).toBe(csvFileName(new Date('2026-01-02T03:04:05.999Z')));
  });
});
