import { act, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import App from '../App';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../test/fakeBridge';
import { afterStreamPace, deferred, logLines, logMessages, port, renderApp, tableRows } from '../test/harness';

vi.mock('../bridge', () => import('../test/fakeBridge'));

beforeEach(() => fakeBridge.reset());

const connectButton = () => screen.getByRole('button', { name: 'Connect' });

async function connectOk(user: Awaited<ReturnType<typeof renderApp>>['user']) {
  fakeBridge.on('connect', () => null);
  await user.click(connectButton());
  await screen.findByRole('button', { name: 'Disconnect' });
}

const data = (hex: string, timestamp = Date.UTC(2024, 0, 1, 13, 45, 6, 7)) =>
  fakeBridge.emit('serial-data', { hex, bytes: [], timestamp });

describe('ports at start', () => {
  it('selects the first port and offers every port with its details', async () => {
    await renderApp([port('COM3', 'CP2102', 'Silicon Labs'), port('COM4'), port('COM5', '', 'FTDI')]);
    const options = screen.getAllByRole('option').filter((o) => o.closest('#port'));
    expect(options.map((o) => o.textContent)).toEqual([
      'Select port...',
      'COM3 (CP2102) - Silicon Labs',
      'COM4',
      'COM5 - FTDI',
    ]);
    expect(connectButton()).toBeEnabled();
  });

  it('offers only the empty choice and disables Connect when no port is listed', async () => {
    await renderApp([]);
    expect(screen.getByLabelText('Port')).toHaveProperty('value', '');
    expect(connectButton()).toBeDisabled();
  });

  it('logs a failed listing and keeps the former list on refresh', async () => {
    const { user } = await renderApp([port('COM3')]);
    fakeBridge.on('list_available_ports', () => Promise.reject('Protocol error: Failed to enumerate ports: busy'));
    await user.click(screen.getByRole('button', { name: 'Refresh port list' }));
    await waitFor(() =>
      expect(logMessages()).toEqual(['Failed to list ports: Protocol error: Failed to enumerate ports: busy']),
    );
    expect(screen.getByRole('option', { name: 'COM3' })).toBeInTheDocument();
  });
});

describe('connect', () => {
  it('subscribes first, sends the six settings and logs the opened port', async () => {
    const { user } = await renderApp([port('COM3'), port('COM7')]);
    await user.selectOptions(screen.getByLabelText('Port'), 'COM7');
    await user.selectOptions(screen.getByLabelText('Baud Rate'), '9600');
    await user.selectOptions(screen.getByLabelText('Parity'), 'even');
    await user.selectOptions(screen.getByLabelText('Stop Bits'), '2');
    let subscribedAtConnect: string[] = [];
    fakeBridge.on('connect', () => {
      subscribedAtConnect = [...fakeBridge.subscribed];
      return null;
    });
    await user.click(connectButton());
    await screen.findByRole('button', { name: 'Disconnect' });

    expect(subscribedAtConnect).toEqual(['serial-data', 'serial-disconnect']);
    expect(fakeBridge.callsOf('connect')).toEqual([
      { config: { port_name: 'COM7', baud_rate: 9600, data_bits: 8, stop_bits: 2, parity: 'even', timeout_ms: 1000 } },
    ]);
    expect(logLines()).toEqual([['──', 'Opened COM7 @ 9600 baud (timeout: 1000ms)']]);
    expect(screen.getByText('Connected')).toBeInTheDocument();
    for (const name of ['Port', 'Baud Rate', 'Data Bits', 'Stop Bits', 'Parity', 'Read Timeout (ms)']) {
      expect(screen.getByLabelText(name)).toBeDisabled();
    }
    expect(screen.getByRole('button', { name: 'Refresh port list' })).toBeDisabled();
  });

  it('leaves two error entries, stays disconnected and drops its subscriptions when connect fails', async () => {
    const { user } = await renderApp();
    fakeBridge.on('connect', () => Promise.reject('Failed to open COM3: No such file or directory'));
    await user.click(connectButton());
    await waitFor(() => expect(logLines()).toHaveLength(2));
    expect(logLines()).toEqual([
      ['✗', 'Connection failed: Failed to open COM3: No such file or directory'],
      ['✗', 'Failed to open COM3: No such file or directory'],
    ]);
    expect(connectButton()).toBeEnabled();
    expect(screen.getByText('Disconnected')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
    expect(fakeBridge.listenerCount('serial-disconnect')).toBe(0);
  });

  it('reports a failed subscription as a failed connect and opens nothing', async () => {
    const { user } = await renderApp();
    fakeBridge.failListen.set('serial-disconnect', 'Command plugin:event|listen not allowed by ACL');
    fakeBridge.on('connect', () => null);
    await user.click(connectButton());
    await waitFor(() => expect(logLines()).toHaveLength(2));
    expect(logMessages()).toEqual([
      'Connection failed: Command plugin:event|listen not allowed by ACL',
      'Command plugin:event|listen not allowed by ACL',
    ]);
    expect(fakeBridge.callsOf('connect')).toEqual([]);
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
  });

  it('shows "Connecting..." while waiting and keeps events that come before the answer', async () => {
    const { user } = await renderApp();
    const answer = deferred();
    fakeBridge.on('connect', () => answer.promise);
    await user.click(connectButton());
    expect(screen.getByRole('button', { name: 'Connecting...' })).toBeDisabled();
    act(() => data('AA BB'));
    await act(async () => answer.resolve(null));
    await screen.findByRole('button', { name: 'Disconnect' });
    expect(logMessages()).toEqual(['Opened COM3 @ 115200 baud (timeout: 1000ms)', 'AA BB']);
    expect(tableRows()).toEqual([['RX', 'AA BB', '13:45:06.007']]);
  });

  it('applies a "serial-disconnect" that comes before the answer after the "Opened" entry, and ends the session', async () => {
    const { user } = await renderApp();
    const answer = deferred();
    fakeBridge.on('connect', () => answer.promise);
    await user.click(connectButton());
    act(() => fakeBridge.emit('serial-disconnect', { reason: 'Port closed (EOF)' }));
    expect(logMessages()).toEqual([]);
    await act(async () => answer.resolve(null));
    await screen.findByRole('button', { name: 'Connect' });
    expect(logLines()).toEqual([
      ['──', 'Opened COM3 @ 115200 baud (timeout: 1000ms)'],
      ['✗', 'Disconnected: Port closed (EOF)'],
    ]);
    expect(screen.getByText('Disconnected')).toBeInTheDocument();
    expect(screen.getByLabelText('Port')).toBeEnabled();
    expect(fakeBridge.unsubscribed.sort()).toEqual(['serial-data', 'serial-disconnect']);
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
    expect(fakeBridge.listenerCount('serial-disconnect')).toBe(0);
    act(() => data('EE'));
    expect(tableRows()).toEqual([['No data']]);
  });
});

describe('while connected', () => {
  it('turns each chunk into an RX row with the native time and an rx entry', async () => {
    const { user } = await renderApp();
    await connectOk(user);
    // The first chunk of a stream shows at once.
    await act(async () => data('01 03 02 00 0A'));
    expect(tableRows()).toEqual([['RX', '01 03 02 00 0A', '13:45:06.007']]);
    expect(logLines().at(-1)).toEqual(['RX', '01 03 02 00 0A']);
  });

  it('keeps 201 rows, newest last, and every entry of many chunks within one turn', async () => {
    const { user } = await renderApp();
    await connectOk(user);
    await act(async () => {
      for (let i = 0; i < 250; i += 1) data(i.toString(16).toUpperCase().padStart(2, '0') + ' FF');
    });
    const rows = tableRows();
    expect(rows).toHaveLength(201);
    expect(rows[0][1]).toBe('31 FF'); // chunk 49
    expect(rows[200][1]).toBe('F9 FF'); // chunk 249
    const messages = logMessages();
    expect(messages).toHaveLength(251);
    expect(messages.slice(1)).toEqual(Array.from({ length: 250 }, (_, i) => i.toString(16).toUpperCase().padStart(2, '0') + ' FF'));
  });

  it('goes disconnected on "serial-disconnect" and re-enables the form', async () => {
    const { user } = await renderApp();
    await connectOk(user);
    act(() => fakeBridge.emit('serial-disconnect', { reason: 'Port closed (EOF)' }));
    expect(logLines().at(-1)).toEqual(['✗', 'Disconnected: Port closed (EOF)']);
    expect(connectButton()).toBeEnabled();
    expect(screen.getByLabelText('Port')).toBeEnabled();
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
    expect(fakeBridge.listenerCount('serial-disconnect')).toBe(0);
  });

  it.each([
    ['succeeds', () => null, ['Port closed']],
    ['fails', () => Promise.reject('Not connected'), ['Disconnect error: Not connected', 'Port closed']],
  ])('disconnects when the call %s', async (_, answer, entries) => {
    const { user } = await renderApp();
    await connectOk(user);
    fakeBridge.on('disconnect', answer);
    await user.click(screen.getByRole('button', { name: 'Disconnect' }));
    await screen.findByRole('button', { name: 'Connect' });
    expect(logMessages().slice(1)).toEqual(entries);
    expect(fakeBridge.callsOf('disconnect')).toEqual([{}]);
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
    // A later chunk of the closed session reaches nobody.
    act(() => data('EE'));
    expect(tableRows()).toEqual([['No data']]);
  });
});

describe('deliveries of many events', () => {
  const chunk = (i: number) => i.toString(16).toUpperCase().padStart(4, '0');
  const dataEvent = (i: number): [string, unknown] => [
    'serial-data',
    { hex: chunk(i), bytes: [], timestamp: Date.UTC(2024, 0, 1, 13, 45, 6, 7) },
  ];

  it.each([[[250]], [[1, 120, 3, 126]], [[199, 1, 1, 49]]])(
    'turns deliveries of %j chunks into one row and one entry each, in order, within the row bound',
    async (sizes) => {
      const { user } = await renderApp();
      await connectOk(user);
      let sent = 0;
      for (const size of sizes) {
        await act(async () => fakeBridge.deliver(Array.from({ length: size }, () => dataEvent(sent++))));
      }
      await afterStreamPace();
      expect(tableRows().map((row) => row[1])).toEqual(Array.from({ length: 201 }, (_, i) => chunk(i + 49)));
      expect(logMessages().slice(1)).toEqual(Array.from({ length: 250 }, (_, i) => chunk(i)));
      expect(screen.getByRole('status')).toHaveTextContent('Receiving data');
    },
  );

  it('ends the session where the delivery says so: its chunks first, nothing after the end', async () => {
    const { user } = await renderApp();
    await connectOk(user);
    act(() =>
      fakeBridge.deliver([
        dataEvent(1),
        dataEvent(2),
        ['serial-disconnect', { reason: 'Port closed (EOF)' }],
        dataEvent(3),
      ]),
    );
    expect(logMessages()).toEqual([
      'Opened COM3 @ 115200 baud (timeout: 1000ms)',
      chunk(1),
      chunk(2),
      'Disconnected: Port closed (EOF)',
    ]);
    expect(tableRows().map((row) => row[1])).toEqual([chunk(1), chunk(2)]);
    expect(connectButton()).toBeEnabled();
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
  });

  it('changes only the new row and the new line in the page when a chunk comes to full lists', async () => {
    const { user } = await renderApp();
    await connectOk(user);
    await act(async () => fakeBridge.deliver(Array.from({ length: 600 }, (_, i) => dataEvent(i))));
    const records: MutationRecord[] = [];
    const observer = new MutationObserver((seen) => records.push(...seen));
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    await act(async () => fakeBridge.deliver([dataEvent(600)]));
    await afterStreamPace();
    // Table rows and log lines that were added or changed (not those that went).
    const touched = new Set<Element>();
    for (const record of [...records, ...observer.takeRecords()]) {
      const nodes = record.type === 'childList' ? [...record.addedNodes] : [record.target];
      for (const node of nodes) {
        const element = node instanceof Element ? node : node.parentElement;
        const item = element?.closest('tr, [title="Click to copy"]');
        if (item) touched.add(item);
      }
    }
    observer.disconnect();
    expect([...touched].map((item) => item.textContent?.includes(chunk(600)))).toEqual([true, true]);
    const rows = tableRows();
    expect([rows.length, rows[0][1], rows[200][1]]).toEqual([201, chunk(400), chunk(600)]);
    expect(logMessages()).toHaveLength(500);
  });
});

describe('lifecycle', () => {
  it('subscribes once per session under strict mode and drops the subscriptions on unmount', async () => {
    fakeBridge.on('list_available_ports', () => [port('COM3')]);
    fakeBridge.on('connect', () => null);
    const { unmount } = render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    await waitFor(() => expect(screen.getByLabelText('Port')).toHaveValue('COM3'));
    screen.getByRole('button', { name: 'Connect' }).click();
    await screen.findByRole('button', { name: 'Disconnect' });
    await act(async () => data('5A'));
    expect(tableRows()).toEqual([['RX', '5A', '13:45:06.007']]);
    expect(logMessages()).toEqual(['Opened COM3 @ 115200 baud (timeout: 1000ms)', '5A']);
    unmount();
    expect(fakeBridge.listenerCount('serial-data')).toBe(0);
    expect(fakeBridge.listenerCount('serial-disconnect')).toBe(0);
  });
});

describe('send', () => {
  it.each([
    ['hex', '  01   03  ', '01 03', '01 03'],
    ['hex', 'ab cd\t0102', 'AB CD 0102', 'AB CD 0102'],
    ['ascii', 'Hé', '48 C3 A9', 'ASCII: Hé'],
  ])('in %s sends %j as typed and shows %j', async (format, typed, shown, entry) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2024, 0, 1, 8, 9, 10, 11));
    const { user } = await renderApp();
    await connectOk(user);
    if (format === 'hex') await user.click(screen.getByRole('button', { name: 'HEX' }));
    fakeBridge.on('send', () => null);
    const box = screen.getByLabelText('Send Data');
    await user.click(box);
    await user.paste(typed);
    await user.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(box).toHaveValue(''));
    expect(fakeBridge.callsOf('send')).toEqual([{ data: typed, format }]);
    expect(tableRows()).toEqual([['TX', shown, '08:09:10.011']]);
    expect(logLines().at(-1)).toEqual(['TX', entry]);
  });

  it('keeps the text and adds no row when the send fails', async () => {
    const { user } = await renderApp();
    await connectOk(user);
    fakeBridge.on('send', () => Promise.reject('Write timed out (port may be misconfigured)'));
    const box = screen.getByLabelText('Send Data');
    await user.type(box, 'hello{Enter}');
    await waitFor(() => expect(logMessages().at(-1)).toBe('Send failed: Write timed out (port may be misconfigured)'));
    expect(box).toHaveValue('hello');
    expect(tableRows()).toEqual([['No data']]);
  });
});
