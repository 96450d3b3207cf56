// The page's only way to the native side. Injected at document start into
// the top frame of pages of the app-local origin. The shell fills in the
// two placeholders before it injects the script.
(() => {
  'use strict';
  const token = "@TOKEN@";
  const origin = "@ORIGIN@";
  if (window.top !== window || window.location.origin !== origin) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tallowick;
  if (!channel) return;
  // Kept before any page script runs, so that the page cannot swap it.
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const callbacks = new Map();
  let nextCallback = 1;
  let nextCall = 1;

  const message = (error) =>
    typeof error === 'string' ? error : String((error && error.message) || error);

  function toBytes(args) {
    if (args instanceof ArrayBuffer) return new Uint8Array(args);
    if (ArrayBuffer.isView(args)) {
      return new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    }
    return null;
  }

  // Binary bodies travel as Base64 text: the message channel does not
  // carry typed arrays.
  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function invoke(cmd, args = {}) {
    if (typeof cmd !== 'string') {
      return Promise.reject('invoke: the command name must be a string');
    }
    const bytes = toBytes(args);
    const request =
      bytes !== null
        ? { token, id: nextCall++, cmd, bytes: toBase64(bytes) }
        : { token, id: nextCall++, cmd, args };
    let sent;
    try {
      sent = post(request);
    } catch (error) {
      return Promise.reject(message(error));
    }
    return sent.then(
      (text) => {
        let answer;
        try {
          answer = parse(text);
        } catch (error) {
          throw 'invoke: unreadable answer: ' + message(error);
        }
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (error) => {
        throw message(error);
      },
    );
  }

  // `raw`: the values go to `fn` as the texts the shell sent, unread, for
  // the page to read only what it needs of them.
  function callback(fn, once = false, raw = false) {
    const id = nextCallback++;
    callbacks.set(id, { fn, once, raw });
    return id;
  }

  function uncallback(id) {
    callbacks.delete(id);
  }

  // A value as the shell sent it: JSON text, read here so that no value
  // can stop the others. Text that is not JSON (or that is nested too deep
  // to read) arrives as that text.
  function read(text) {
    try {
      return parse(text);
    } catch {
      return text;
    }
  }

  // Run by the shell with every waiting message, in order: a channel
  // message [callbackId, valueText], an event
  // [handlerId, payloadText, eventName, eventId].
  function deliver(batch) {
    for (const item of batch) {
      const id = item[0];
      const entry = callbacks.get(id);
      if (!entry) continue;
      if (entry.once) callbacks.delete(id);
      const value = entry.raw ? item[1] : read(item[1]);
      const given = item.length > 2 ? { event: item[2], id: item[3], payload: value } : value;
      try {
        entry.fn(given);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  Object.defineProperty(window, '__TALLOWICK__', {
    value: Object.freeze({ invoke, callback, uncallback, deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
