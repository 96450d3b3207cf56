import { act, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../test/fakeBridge';
import { logLines, logMessages, port, renderApp, tableRows } from '../test/harness';

vi.mock('../bridge', () => import('../test/fakeBridge'));

beforeEach(() => fakeBridge.reset());

const REFUSAL = 'Virtual serial ports are only supported on macOS';
const PATH = '/dev/ttys005';

type User = Awaited<ReturnType<typeof renderApp>>['user'];

const listings = () => fakeBridge.callsOf('list_available_ports').length;

async function openVirtualMode() {
  const view = await renderApp([port('COM3')]);
  await view.user.click(screen.getByRole('button', { name: 'Virtual Port' }));
  return view;
}

/** Virtual Port mode with a creation that answers PATH; the machine then lists these ports. */
async function createActive(after = [port(PATH), port('COM4')]) {
  const view = await openVirtualMode();
  fakeBridge.on('create_virtual_port', () => PATH);
  fakeBridge.on('list_available_ports', () => after);
  await view.user.click(screen.getByRole('button', { name: 'Create Virtual Port' }));
  await screen.findByText('● Virtual Port Active');
  await waitFor(() => expect(fakeBridge.subscribed).toEqual(['virtual-data', 'virtual-disconnect']));
  return view;
}

const trafficBox = () => screen.getByRole('log', { name: 'Virtual Port Traffic' });
const sendBox = () => screen.getByLabelText('Send via Virtual Port');
const data = (hex: string, timestamp = Date.UTC(2024, 0, 1, 1, 2, 3, 4)) =>
  act(() => fakeBridge.emit('virtual-data', { hex, timestamp }));

async function send(user: User, text: string, format: 'HEX' | 'ASCII' = 'HEX') {
  await user.click(within(screen.getByRole('group', { name: 'Send Format' })).getByRole('button', { name: format }));
  await user.type(sendBox(), text);
  await user.click(screen.getByRole('button', { name: 'Send' }));
}

describe('creation refused (this platform)', () => {
  it('adds exactly one error entry per press, lists no ports and stays inactive', async () => {
    const { user } = await openVirtualMode();
    fakeBridge.on('create_virtual_port', () => Promise.reject(REFUSAL));
    const before = listings();

    await user.click(screen.getByRole('button', { name: 'Create Virtual Port' }));
    await waitFor(() => expect(logLines()).toEqual([['✗', 'Virtual port failed: ' + REFUSAL]]));
    await user.click(screen.getByRole('button', { name: 'Create Virtual Port' }));
    await waitFor(() => expect(logMessages()).toHaveLength(2));

    expect(logMessages()[1]).toBe('Virtual port failed: ' + REFUSAL);
    expect(listings()).toBe(before);
    expect(fakeBridge.subscribed).toEqual([]);
    expect(screen.queryByText('● Virtual Port Active')).not.toBeInTheDocument();
    expect(tableRows()).toEqual([['No data']]);
    expect(screen.getByText('Disconnected')).toBeInTheDocument();
  });
});

describe('an active virtual port (a platform that answers a path)', () => {
  it('shows the path, refreshes the ports, reselects a vanished port and counts as connected', async () => {
    const { user } = await createActive();
    expect(logMessages()).toEqual(['Virtual port created: ' + PATH]);
    expect(listings()).toBe(2);
    expect(screen.getByText(PATH, { selector: 'code' })).toBeInTheDocument();
    expect(screen.getByText('screen ' + PATH)).toBeInTheDocument();
    expect(within(trafficBox()).getByText('No traffic yet. Send data or connect a client.')).toBeInTheDocument();
    expect(screen.getByText('Connected')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Monitor' }));
    expect(screen.getByLabelText('Port')).toHaveProperty('value', PATH);
  });

  it('keeps a selected port that is still listed', async () => {
    const { user } = await createActive([port(PATH), port('COM3')]);
    await user.click(screen.getByRole('button', { name: 'Monitor' }));
    expect(screen.getByLabelText('Port')).toHaveProperty('value', 'COM3');
  });

  it('turns "virtual-data" into RX rows and entries, leaving the serial rows alone', async () => {
    const { user } = await createActive();
    data('AA BB');
    expect(tableRows()).toEqual([['RX', 'AA BB', '01:02:03.004']]);
    expect(logLines().at(-1)).toEqual(['RX', '[VPort] AA BB']);

    for (let i = 1; i <= 24; i += 1) data(`N${i}`);
    const lines = within(trafficBox()).getAllByText(/^N\d+$|^AA BB$/);
    expect(lines).toHaveLength(20);
    expect(lines[0]).toHaveTextContent('N5');
    expect(lines[19]).toHaveTextContent('N24');
    expect(tableRows()).toHaveLength(25);

    await user.click(screen.getByRole('button', { name: 'Monitor' }));
    expect(tableRows()).toEqual([['No data']]);
  });

  it.each([
    { format: 'HEX', typed: '  aa  bb 0102 ', sentFormat: 'hex', row: 'AA BB 0102', entry: '[VPort] AA BB 0102' },
    { format: 'ASCII', typed: 'AB', sentFormat: 'ascii', row: '41 42', entry: '[VPort] ASCII: AB' },
  ] as const)('sends $format as typed and shows its form', async ({ format, typed, sentFormat, row, entry }) => {
    const { user } = await createActive();
    fakeBridge.on('send_virtual', () => null);
    await send(user, typed, format);
    await waitFor(() => expect(logMessages().at(-1)).toBe(entry));
    expect(fakeBridge.callsOf('send_virtual')).toEqual([{ data: typed, format: sentFormat }]);
    expect(tableRows()[0].slice(0, 2)).toEqual(['TX', row]);
    expect(sendBox()).toHaveValue('');
  });

  it('sends on Enter, not on Shift+Enter, and keeps the text after a failure', async () => {
    const { user } = await createActive();
    fakeBridge.on('send_virtual', () => Promise.reject('No data to send'));
    await user.type(sendBox(), '  {Shift>}{Enter}{/Shift} ');
    expect(fakeBridge.callsOf('send_virtual')).toEqual([]);
    await user.keyboard('{Enter}');
    await waitFor(() => expect(logMessages().at(-1)).toBe('[VPort] Send failed: No data to send'));
    expect(fakeBridge.callsOf('send_virtual')).toEqual([{ data: '  \n ', format: 'hex' }]);
    expect(sendBox()).toHaveValue('  \n ');
    expect(tableRows()).toEqual([['No data']]);
  });

  it('copies the path', async () => {
    const { user } = await createActive();
    await user.click(screen.getByRole('button', { name: 'Copy' }));
    await waitFor(() => expect(logMessages().at(-1)).toBe('Copied: ' + PATH));
    await expect(navigator.clipboard.readText()).resolves.toBe(PATH);
  });

  it.each([
    { outcome: 'succeeds', answer: () => null, entries: ['Virtual port destroyed'] },
    {
      outcome: 'fails',
      answer: () => Promise.reject('busy'),
      entries: ['Destroy virtual port error: busy', 'Virtual port destroyed'],
    },
  ])('destroy resets the panel and empties the rows when the call $outcome', async ({ answer, entries }) => {
    const { user } = await createActive();
    data('AA');
    fakeBridge.on('destroy_virtual_port', answer);
    await user.click(screen.getByRole('button', { name: 'Destroy Virtual Port' }));
    await waitFor(() => expect(listings()).toBe(3));
    expect(logMessages().slice(2)).toEqual(entries);
    expect(fakeBridge.unsubscribed.sort()).toEqual(['virtual-data', 'virtual-disconnect']);
    expect(screen.getByRole('button', { name: 'Create Virtual Port' })).toBeInTheDocument();
    expect(tableRows()).toEqual([['No data']]);
  });

  it('"virtual-disconnect" ends the port and its subscriptions but keeps the rows', async () => {
    await createActive();
    data('AA');
    act(() => fakeBridge.emit('virtual-disconnect', { reason: 'Client hung up' }));
    expect(logLines().at(-1)).toEqual(['✗', 'Virtual port closed: Client hung up']);
    expect(fakeBridge.listenerCount('virtual-data') + fakeBridge.listenerCount('virtual-disconnect')).toBe(0);
    expect(screen.getByRole('button', { name: 'Create Virtual Port' })).toBeInTheDocument();
    expect(tableRows().map((row) => row[1])).toEqual(['AA']);
  });

  it('reports a failed subscription and stays active', async () => {
    const view = await openVirtualMode();
    fakeBridge.on('create_virtual_port', () => PATH);
    fakeBridge.failListen.set('virtual-disconnect', 'not allowed');
    await view.user.click(screen.getByRole('button', { name: 'Create Virtual Port' }));
    await waitFor(() => expect(logMessages().at(-1)).toBe('Virtual port failed: not allowed'));
    expect(screen.getByText('● Virtual Port Active')).toBeInTheDocument();

    fakeBridge.on('destroy_virtual_port', () => null);
    await view.user.click(screen.getByRole('button', { name: 'Destroy Virtual Port' }));
    await waitFor(() => expect(fakeBridge.unsubscribed).toEqual(['virtual-data']));
  });

  it('unsubscribes when the page goes away', async () => {
    const { unmount } = await createActive();
    unmount();
    expect(fakeBridge.listenerCount('virtual-data') + fakeBridge.listenerCount('virtual-disconnect')).toBe(0);
  });
});
