// The injected bridge script in a stand-in window: what a page's call sends,
// and that every failure reaches the page as a rejected text.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const source = fs
  .readFileSync(new URL('../../src/shell/ipc/bridge.js', import.meta.url), 'utf8')
  .replace('@TOKEN@', 'secret')
  .replace('@ORIGIN@', 'tallowick://localhost');

// Loads the script into a window whose message channel answers with `post`.
function bridge(post) {
  const window = { location: { origin: 'tallowick://localhost' } };
  window.top = window;
  window.webkit = { messageHandlers: { tallowick: { postMessage: post } } };
  vm.runInNewContext(source, {
    window, btoa, JSON, Map, Promise, String, ArrayBuffer, Uint8Array, setTimeout: () => {},
  });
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

// A delivery as the shell writes it: each value as the string literal of its
// JSON text; an event item also names the event and the subscription.
const channelItem = (id, text) => [id, text];
const eventItem = (handler, text, event, eventId) => [handler, text, event, eventId];
// The page's objects, compared by value (they come from the script's own realm).
const plain = (value) => JSON.parse(JSON.stringify(value));

test('a delivery hands every value to its callback, in order, whatever the others hold', () => {
  const { callback, deliver } = bridge(() => Promise.resolve('null'));
  const got = [];
  const data = callback((m) => got.push(['data', m]));
  const progress = callback((m) => got.push(['progress', m]));
  const once = callback((m) => got.push(['once', m]), true);
  const throws = callback(() => {
    throw new Error('a listener that fails');
  });
  const deep = '['.repeat(100_000) + ']'.repeat(100_000);
  deliver([
    eventItem(data, deep, 'serial-data', 4),
    eventItem(data, '{"hex":"01"}', 'serial-data', 4),
    channelItem(throws, '1'),
    channelItem(progress, '{"__proto__":{"polluted":true},"n":1}'),
    channelItem(99, 'null'), // nobody listens
    channelItem(once, '"first"'),
    channelItem(once, '"second"'),
    eventItem(data, ']);alert(1)//', 'serial-data', 4),
  ]);
  assert.equal(got.length, 5);
  // Read as far as the engine can: a value too deep for it arrives as its text.
  assert.equal(got[0][0], 'data');
  assert.ok(Array.isArray(got[0][1].payload) || got[0][1].payload === deep);
  assert.deepEqual(plain(got[1]), ['data', { event: 'serial-data', id: 4, payload: { hex: '01' } }]);
  const [, message] = got[2];
  assert.ok(Object.hasOwn(message, '__proto__'), '"__proto__" is a member');
  assert.equal(Object.getPrototypeOf(message), Object.prototype);
  assert.equal(message.polluted, undefined);
  assert.deepEqual(plain(message), JSON.parse('{"__proto__":{"polluted":true},"n":1}'));
  assert.deepEqual(got[3], ['once', 'first']);
  assert.deepEqual(plain(got[4]), ['data', { event: 'serial-data', id: 4, payload: ']);alert(1)//' }]);
});

test('a raw callback gets the texts as the shell sent them, unread', () => {
  const { callback, deliver } = bridge(() => Promise.resolve('null'));
  const got = [];
  const raw = callback((m) => got.push(m), false, true);
  deliver([
    eventItem(raw, '{"hex":"01","bytes":[1],"timestamp":5}', 'serial-data', 4),
    channelItem(raw, 'not json'),
  ]);
  assert.deepEqual(plain(got), [
    { event: 'serial-data', id: 4, payload: '{"hex":"01","bytes":[1],"timestamp":5}' },
    'not json',
  ]);
});
