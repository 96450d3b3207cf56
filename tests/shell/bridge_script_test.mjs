// The injected bridge script in a stand-in window: what a page's call sends,
// and that every failure reaches the page as a rejected text.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const source = fs
  .readFileSync(new URL('../../src/shell/bridge/bridge.js', import.meta.url), 'utf8')
  .replace('@TOKEN@', 'secret')
  .replace('@ORIGIN@', 'tallowick://localhost');

// Loads the script into a window whose message channel answers with `post`.
function bridge(post) {
  const window = { location: { origin: 'tallowick://localhost' } };
  window.top = window;
  window.webkit = { messageHandlers: { tallowick: { postMessage: post } } };
  vm.runInNewContext(source, { window, btoa, JSON, Map, Promise, String, ArrayBuffer, Uint8Array });
  return window.__TALLOWICK__;
}

test('a call carries the token, an id, the command and its arguments', async () => {
  const sent = [];
  const { invoke } = bridge((request) => {
    sent.push(request);
    return Promise.resolve(JSON.stringify({ ok: true, value: 7 }));
  });
  assert.equal(await invoke('send', { data: 'A', format: 'ascii' }), 7);
  assert.equal(await invoke('upload', new Uint8Array([1, 2, 255])), 7);
  assert.deepEqual(JSON.parse(JSON.stringify(sent)), [
    { token: 'secret', id: 1, cmd: 'send', args: { data: 'A', format: 'ascii' } },
    { token: 'secret', id: 2, cmd: 'upload', bytes: 'AQL/' },
  ]);
});

test('every failure rejects with a text', async () => {
  const cases = [
    ['a refused call', () => Promise.resolve(JSON.stringify({ ok: false, error: 'Not connected' })), 'Not connected'],
    ['an unreadable answer', () => Promise.resolve('{'), /^invoke: unreadable answer: /],
    ['a channel that rejects', () => Promise.reject(new Error('gone')), 'gone'],
    ['a channel that throws', () => { throw new Error('closed'); }, 'closed'],
  ];
  for (const [name, post, expected] of cases) {
    const { invoke } = bridge(post);
    let outcome;
    try {
      outcome = invoke('x');
    } catch (error) {
      assert.fail(`${name}: threw ${error}`);
    }
    const reason = await outcome.then(() => assert.fail(`${name}: resolved`), (r) => r);
    assert.equal(typeof reason, 'string', name);
    if (expected instanceof RegExp) assert.match(reason, expected, name);
    else assert.equal(reason, expected, name);
  }
});
