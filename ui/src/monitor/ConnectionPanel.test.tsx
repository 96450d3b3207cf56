import { fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../test/fakeBridge';
import { port, renderApp } from '../test/harness';

vi.mock('../bridge', () => import('../test/fakeBridge'));

beforeEach(() => fakeBridge.reset());

const optionTexts = (label: string) =>
  within(screen.getByLabelText(label))
    .getAllByRole('option')
    .map((o) => o.textContent);

describe('Monitor panel', () => {
  it('offers the fixed settings with their defaults', async () => {
    await renderApp();
    expect(optionTexts('Baud Rate')).toEqual(['9600', '19200', '38400', '57600', '115200', '230400', '460800', '921600']);
    expect(optionTexts('Data Bits')).toEqual(['5', '6', '7', '8']);
    expect(optionTexts('Stop Bits')).toEqual(['1', '2']);
    expect(optionTexts('Parity')).toEqual(['None', 'Even', 'Odd']);
    expect(screen.getByLabelText('Baud Rate')).toHaveValue('115200');
    expect(screen.getByLabelText('Data Bits')).toHaveValue('8');
    expect(screen.getByLabelText('Stop Bits')).toHaveValue('1');
    expect(screen.getByLabelText('Parity')).toHaveValue('none');
    expect(screen.getByLabelText('Read Timeout (ms)')).toHaveValue(1000);
    expect(screen.getByRole('button', { name: 'ASCII' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('keeps the send box usable but Send disabled while disconnected', async () => {
    const { user } = await renderApp();
    const box = screen.getByLabelText('Send Data');
    expect(box).toHaveAttribute('placeholder', 'Enter text...');
    await user.click(screen.getByRole('button', { name: 'HEX' }));
    expect(box).toHaveAttribute('placeholder', '01 03 00 00 00 0A C5 CD');
    await user.type(box, 'AA');
    expect(screen.getByRole('button', { name: 'Send' })).toBeDisabled();
    await user.type(box, '{Enter}');
    expect(box).toHaveValue('AA');
    expect(fakeBridge.callsOf('send')).toEqual([]);
  });

  it('sends on Enter, breaks the line on Shift+Enter, and sends nothing for an empty box', async () => {
    const { user } = await renderApp();
    fakeBridge.on('connect', () => null);
    fakeBridge.on('send', () => null);
    await user.click(screen.getByRole('button', { name: 'Connect' }));
    const box = await screen.findByLabelText('Send Data');
    await screen.findByRole('button', { name: 'Disconnect' });
    await user.type(box, '{Enter}');
    expect(box).toHaveValue('');
    expect(fakeBridge.callsOf('send')).toEqual([]);
    await user.type(box, 'a{Shift>}{Enter}{/Shift}b{Enter}');
    expect(fakeBridge.callsOf('send')).toEqual([{ data: 'a\nb', format: 'ascii' }]);
  });

  it('keeps an unlisted selected port selected after a refresh and still connects to it', async () => {
    const { user } = await renderApp([port('COM3'), port('COM4')]);
    fakeBridge.on('list_available_ports', () => [port('COM4')]);
    await user.click(screen.getByRole('button', { name: 'Refresh port list' }));
    await screen.findByText('Select port...', { selector: 'option:checked' });
    fakeBridge.on('connect', () => null);
    await user.click(screen.getByRole('button', { name: 'Connect' }));
    expect(fakeBridge.callsOf('connect')[0]).toMatchObject({ config: { port_name: 'COM3' } });
  });
});

describe('Read Timeout (ms)', () => {
  const field = () => screen.getByRole('spinbutton', { name: 'Read Timeout (ms)' }) as HTMLInputElement;
  type User = Awaited<ReturnType<typeof renderApp>>['user'];

  /** Selects the field's text and types over it, as a user does. */
  async function typeOver(user: User, text: string) {
    await user.tripleClick(field());
    await user.keyboard(text === '' ? '{Backspace}' : text);
  }

  async function connectedTimeout(user: User) {
    fakeBridge.on('connect', () => null);
    await user.click(screen.getByRole('button', { name: 'Connect' }));
    await screen.findByRole('button', { name: 'Disconnect' });
    const [call] = fakeBridge.callsOf('connect') as { config: { timeout_ms: number } }[];
    return call.config.timeout_ms;
  }

  it.each([
    // typed over 1000, then left by Tab or Enter: shown then, and connected with
    ['250', '{Tab}', 250],
    ['2000', '{Enter}', 2000],
    ['30000', '{Tab}', 30000],
    ['100.9', '{Tab}', 100], // the fraction is cut
    ['', '{Tab}', 1000],
    ['50', '{Tab}', 1000],
    ['5', '{Tab}', 1000],
    ['99', '{Enter}', 1000],
    // Out of range as a whole: what was taken on the way ("3000", "3500",
    // "9999") does not stand, the value from before the edit comes back.
    ['30001', '{Tab}', 1000],
    ['35000', '{Tab}', 1000],
    ['35000', '{Enter}', 1000],
    ['99999', '{Enter}', 1000],
  ])('shows %j while it is typed, after %s shows %s and connects with that', async (typed, leave, left) => {
    const { user } = await renderApp();
    await typeOver(user, typed);
    expect(field().value).toBe(typed);
    await user.keyboard(leave);
    expect(field()).toHaveValue(left);
    expect(await connectedTimeout(user)).toBe(left);
    expect(screen.getByText(`Opened COM3 @ 115200 baud (timeout: ${left}ms)`)).toBeInTheDocument();
  });

  it('takes a step of the arrows as a whole value, which an edit out of range gives back', async () => {
    const { user } = await renderApp();
    await user.click(field());
    // A step sends an input event that is not text input.
    fireEvent.input(field(), { target: { value: '1100' } });
    expect(field()).toHaveValue(1100);
    await typeOver(user, '35000');
    await user.tab();
    expect(field()).toHaveValue(1100);
    expect(await connectedTimeout(user)).toBe(1100);
  });

  it('puts the last taken value back on Enter, and a click on Connect uses the value shown', async () => {
    const { user } = await renderApp();
    await typeOver(user, '2500{Enter}');
    expect(field()).toHaveValue(2500);
    await typeOver(user, '50');
    expect(field().value).toBe('50');
    await user.keyboard('{Enter}');
    expect(field()).toHaveValue(2500);
    expect(field()).toHaveFocus();
    // Typed over 2500 and left by the click on Connect.
    await typeOver(user, '35000');
    expect(await connectedTimeout(user)).toBe(2500);
    expect(field()).toHaveValue(2500);
    expect(field()).toBeDisabled();
  });
});
