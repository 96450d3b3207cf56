import { act, render, screen, waitFor, within } from '@testing-library/react';
import { StrictMode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import App from '../App';
import type { Channel } from '../bridge';
import { fakeBridge } from '../test/fakeBridge';
import { deferred, logMessages, renderApp } from '../test/harness';

vi.mock('../bridge', () => import('../test/fakeBridge'));

beforeEach(() => fakeBridge.reset());

const CHECK = 'plugin:updater|check';
const INSTALL = 'plugin:updater|download_and_install';
const RESTART = 'plugin:process|restart';

const update = { rid: 7, currentVersion: '1.1.1', version: '1.2.0', date: null, body: 'Fixes', rawJson: {} };

async function openAbout(user: Awaited<ReturnType<typeof renderApp>>['user']) {
  await user.click(within(titleBar()).getByRole('button', { name: 'Info' }));
  return screen.getByRole('dialog', { name: 'Tallowick' });
}

const titleBar = () => screen.getByRole('banner');

describe('the check at start', () => {
  it('runs once, silently, and offers a found update in the title bar and the dialog', async () => {
    fakeBridge.on(CHECK, () => update);
    fakeBridge.on('list_available_ports', () => []);
    render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    const button = await within(titleBar()).findByRole('button', { name: 'Update available: v1.2.0' });
    expect(button).toHaveTextContent('Update v1.2.0');
    expect(fakeBridge.callsOf(CHECK)).toEqual([{}]);

    await act(async () => within(titleBar()).getByRole('button', { name: 'Info' }).click());
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByRole('button', { name: 'Update to v1.2.0' })).toBeEnabled();
    expect(within(dialog).queryByRole('button', { name: 'Check for Updates' })).not.toBeInTheDocument();
  });

  it.each([
    { outcome: 'finds nothing', answer: () => null },
    { outcome: 'fails', answer: () => Promise.reject('error sending request') },
  ])('shows nothing when it $outcome', async ({ answer }) => {
    fakeBridge.on(CHECK, answer);
    const { user } = await renderApp();
    await waitFor(() => expect(fakeBridge.callsOf(CHECK)).toHaveLength(1));
    const dialog = await openAbout(user);
    expect(within(dialog).getByRole('button', { name: 'Check for Updates' })).toBeEnabled();
    expect(within(dialog).queryByRole('status')).not.toBeInTheDocument();
    expect(within(titleBar()).getAllByRole('button')).toHaveLength(1);
    expect(logMessages()).toEqual([]);
  });
});

describe('a check from the dialog', () => {
  it.each([
    { outcome: 'finds nothing', settle: (d: ReturnType<typeof deferred>) => d.resolve(null), text: "You're up to date!" },
    {
      outcome: 'fails',
      settle: (d: ReturnType<typeof deferred>) => d.reject('error sending request'),
      text: 'Update check failed. Try again later.',
    },
  ])('shows "Checking..." and then its status when it $outcome', async ({ settle, text }) => {
    fakeBridge.on(CHECK, () => null);
    const { user } = await renderApp();
    const dialog = await openAbout(user);

    for (let round = 0; round < 2; round += 1) {
      const answer = deferred();
      fakeBridge.on(CHECK, () => answer.promise);
      await user.click(within(dialog).getByRole('button', { name: 'Check for Updates' }));
      // A new check clears the former text while it runs.
      expect(within(dialog).getByRole('button', { name: 'Checking...' })).toBeDisabled();
      expect(within(dialog).queryByRole('status')).not.toBeInTheDocument();
      await act(async () => settle(answer));
      expect(within(dialog).getByRole('status')).toHaveTextContent(text);
      expect(within(dialog).getByRole('button', { name: 'Check for Updates' })).toBeEnabled();
    }
    expect(fakeBridge.callsOf(CHECK)).toHaveLength(3);
  });
});

describe('install', () => {
  async function withUpdate() {
    fakeBridge.on(CHECK, () => update);
    const view = await renderApp();
    await within(titleBar()).findByRole('button', { name: 'Update available: v1.2.0' });
    const dialog = await openAbout(view.user);
    return { ...view, dialog };
  }

  const channelOf = (call: number) =>
    (fakeBridge.callsOf(INSTALL)[call] as { onEvent: Channel<{ event: string; data?: unknown }> }).onEvent;

  it('downloads over a channel and restarts on "Finished", ignoring presses meanwhile', async () => {
    const { user, dialog } = await withUpdate();
    fakeBridge.on(INSTALL, () => new Promise(() => {}));
    fakeBridge.on(RESTART, () => null);

    await user.click(within(dialog).getByRole('button', { name: 'Update to v1.2.0' }));
    const button = within(dialog).getByRole('button', { name: 'Downloading...' });
    expect(button).toBeDisabled();
    expect(button).toHaveStyle({ opacity: '0.7' });
    expect(fakeBridge.callsOf(INSTALL)).toEqual([{ onEvent: expect.anything(), rid: 7 }]);

    // The title bar's button has no disabled state; a second press is ignored.
    await user.click(within(titleBar()).getByRole('button', { name: 'Update available: v1.2.0' }));
    expect(fakeBridge.callsOf(INSTALL)).toHaveLength(1);

    act(() => {
      channelOf(0).onmessage({ event: 'Started', data: { contentLength: 100 } });
      channelOf(0).onmessage({ event: 'Progress', data: { chunkLength: 100 } });
    });
    expect(within(dialog).getByRole('button', { name: 'Downloading...' })).toBeInTheDocument();
    expect(fakeBridge.callsOf(RESTART)).toEqual([]);

    act(() => channelOf(0).onmessage({ event: 'Finished' }));
    expect(within(dialog).getByRole('button', { name: 'Restarting...' })).toBeDisabled();
    expect(fakeBridge.callsOf(RESTART)).toHaveLength(1);
  });

  it('reports a failed download or install and lets the user try again', async () => {
    const { user, dialog } = await withUpdate();
    fakeBridge.on(INSTALL, () => Promise.reject('signature verification failed'));

    await user.click(within(dialog).getByRole('button', { name: 'Update to v1.2.0' }));
    const retry = await within(dialog).findByRole('button', { name: 'Update failed. Try again later.' });
    expect(retry).toBeEnabled();
    expect(fakeBridge.callsOf(RESTART)).toEqual([]);

    fakeBridge.on(INSTALL, () => new Promise(() => {}));
    await user.click(retry);
    expect(within(dialog).getByRole('button', { name: 'Downloading...' })).toBeDisabled();
    expect(fakeBridge.callsOf(INSTALL)).toHaveLength(2);
    expect(channelOf(1)).not.toBe(channelOf(0));
  });
});

describe('the dialog', () => {
  it('closes on the dark area or Close, not on a click inside the card', async () => {
    const { user } = await renderApp();
    let dialog = await openAbout(user);
    await user.click(within(dialog).getByText('HEX Mode'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await user.click(dialog.parentElement!);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    dialog = await openAbout(user);
    await user.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });
});
