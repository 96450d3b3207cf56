import { describe, expect, it } from 'vitest';
import { readSerialData } from './serialData';

describe('readSerialData', () => {
  it.each([
    ['the native form', '{"hex":"01 0A FF","bytes":[1,10,255],"timestamp":1700000000123}', { hex: '01 0A FF', timestamp: 1700000000123 }],
    ['an empty chunk', '{"hex":"","bytes":[],"timestamp":0}', { hex: '', timestamp: 0 }],
    ['members in another order', '{"timestamp":7,"bytes":[1],"hex":"01"}', { hex: '01', timestamp: 7 }],
    ['white space', '{ "hex": "01", "bytes": [1], "timestamp": 7 }', { hex: '01', timestamp: 7 }],
    ['an escape in the hex text', '{"hex":"0\\u0031","bytes":[1],"timestamp":7}', { hex: '01', timestamp: 7 }],
    ['an escaped quote in the hex text', '{"hex":"0\\"1","bytes":[1],"timestamp":7}', { hex: '0"1', timestamp: 7 }],
    ['a time that is not a plain count', '{"hex":"01","bytes":[1],"timestamp":7.5}', { hex: '01', timestamp: 7.5 }],
  ])('reads %s', (_name, text, chunk) => {
    expect(readSerialData(text)).toEqual(chunk);
  });

  it.each([
    ['text that is not JSON', '{"hex":"01","bytes":[1'],
    ['no time', '{"hex":"01","bytes":[1]}'],
    ['a hex that is no text', '{"hex":1,"bytes":[1],"timestamp":7}'],
    ['no object', '"01"'],
  ])('answers null for %s', (_name, text) => {
    expect(readSerialData(text)).toBeNull();
  });
});
