// A stand-in for the page's bundle: shows that it ran and keeps a small
// record of what it saw, for the tests that drive it.
const root = document.getElementById('root');
const title = document.createElement('h1');
title.textContent = 'Tallowick test page';
const state = document.createElement('div');
state.className = 'state';
root.append(title, state);

const seen = { bridge: typeof window.__TALLOWICK__ === 'object', events: [] };
window.__fixture = seen;
function show() {
  state.textContent = JSON.stringify(seen, null, 2);
}
if (seen.bridge) {
  const bridge = window.__TALLOWICK__;
  const handler = bridge.callback((message) => {
    seen.events.push(message.payload);
    show();
  });
  bridge
    .invoke('plugin:event|listen', { event: 'fixture-event', target: { kind: 'Any' }, handler })
    .then((id) => {
      seen.listening = id;
      show();
    }, (error) => {
      seen.listenError = error;
      show();
    });
}
show();
