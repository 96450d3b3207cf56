import { afterEach, describe, expect, it } from 'vitest';
import { installShell } from '../test/shellStandIn';
import { afterDelivery, Channel, invoke, listen } from './index';

afterEach(() => {
  delete (window as any).__TALLOWICK__;
});

describe('bridge', () => {
  it('answers the JSON value, sends an empty object by default and rejects with the plain text', async () => {
    const { posted } = installShell((cmd) => {
      if (cmd === 'send') throw 'Not connected';
      return cmd === 'list_available_ports' ? [{ port_name: 'COM3' }] : null;
    });
    await expect(invoke('list_available_ports')).resolves.toEqual([{ port_name: 'COM3' }]);
    await expect(invoke('disconnect')).resolves.toBeNull();
    await expect(invoke('send', { data: 'x', format: 'ascii' })).rejects.toBe('Not connected');
    expect(posted).toEqual([
      { cmd: 'list_available_ports', args: {} },
      { cmd: 'disconnect', args: {} },
      { cmd: 'send', args: { data: 'x', format: 'ascii' } },
    ]);
  });

  it('rejects with a clear message outside the application window', async () => {
    const call = invoke('list_available_ports');
    await expect(call).rejects.toMatch(/not available/);
    await expect(listen('serial-data', () => {})).rejects.toMatch(/not available/);
  });

  it('subscribes, delivers events, and unsubscribes at once', async () => {
    const { shell, posted, callbacks } = installShell((cmd) => (cmd === 'plugin:event|listen' ? 7 : null));
    const seen: unknown[] = [];
    const unlisten = await listen<{ hex: string }>('serial-data', (e) => seen.push(e.payload.hex));
    const request = posted[0] as { cmd: string; args: { handler: number } };
    expect(request).toEqual({
      cmd: 'plugin:event|listen',
      args: { event: 'serial-data', target: { kind: 'Any' }, handler: request.args.handler },
    });
    const handler = request.args.handler;
    shell.deliver([
      [handler, { event: 'serial-data', id: 7, payload: { hex: '01' } }],
      [999, 'unknown id is skipped'],
      [handler, { event: 'serial-data', id: 7, payload: { hex: '02' } }],
    ]);
    expect(seen).toEqual(['01', '02']);

    unlisten();
    unlisten();
    expect(callbacks.has(handler)).toBe(false);
    shell.deliver([[handler, { event: 'serial-data', id: 7, payload: { hex: '03' } }]]);
    expect(seen).toEqual(['01', '02']);
    expect(posted.filter((p) => p.cmd === 'plugin:event|unlisten')).toEqual([
      { cmd: 'plugin:event|unlisten', args: { event: 'serial-data', eventId: 7 } },
    ]);
  });

  it('reads each payload from the text the shell sent with the reader it is given', async () => {
    const { shell, posted } = installShell((cmd) => (cmd === 'plugin:event|listen' ? 3 : null));
    const texts: string[] = [];
    const seen: number[] = [];
    await listen<number>('serial-data', (e) => seen.push(e.payload), (text) => {
      texts.push(text);
      return text.length;
    });
    const handler = (posted[0].args as { handler: number }).handler;
    shell.deliver([[handler, { event: 'serial-data', id: 3, payload: { hex: '0A' } }]]);
    expect(texts).toEqual(['{"hex":"0A"}']);
    expect(seen).toEqual([12]);
  });

  it('runs what a listener puts after the delivery once, after every event of the batch', async () => {
    const { shell, posted } = installShell((cmd) => (cmd === 'plugin:event|listen' ? 1 : null));
    const trace: string[] = [];
    let collected: string[] = [];
    await listen<{ hex: string }>('serial-data', (e) => {
      if (collected.length === 0) {
        afterDelivery(() => {
          trace.push('batch ' + collected.join(','));
          collected = [];
        });
      }
      collected.push(e.payload.hex);
      trace.push('event ' + e.payload.hex);
    });
    const handler = (posted[0].args as { handler: number }).handler;
    const batch = (...hex: string[]) =>
      shell.deliver(hex.map((h) => [handler, { event: 'serial-data', id: 1, payload: { hex: h } }]));

    batch('01', '02', '03');
    expect(trace).toEqual(['event 01', 'event 02', 'event 03']);
    await Promise.resolve();
    batch('04');
    await Promise.resolve();
    expect(trace).toEqual(['event 01', 'event 02', 'event 03', 'batch 01,02,03', 'event 04', 'batch 04']);
  });

  it('drops the handler when the subscription is refused', async () => {
    const { callbacks } = installShell(() => {
      throw 'Command plugin:event|listen not allowed by ACL';
    });
    await expect(listen('serial-data', () => {})).rejects.toBe('Command plugin:event|listen not allowed by ACL');
    expect(callbacks.size).toBe(0);
  });

  it('passes a channel as its marker text and hands its messages over in order', async () => {
    const { shell, posted } = installShell(() => null);
    const got: unknown[] = [];
    const channel = new Channel<{ event: string }>((m) => got.push(m.event));
    await invoke('plugin:updater|download_and_install', { onEvent: channel, rid: 3 });
    expect(posted[0].args).toEqual({ onEvent: `__CHANNEL__:${channel.id}`, rid: 3 });
    shell.deliver([
      [channel.id, { event: 'Started' }],
      [channel.id, { event: 'Progress' }],
      [channel.id, { event: 'Finished' }],
    ]);
    expect(got).toEqual(['Started', 'Progress', 'Finished']);
  });
});
