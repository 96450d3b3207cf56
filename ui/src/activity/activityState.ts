export interface ActivityState {
  color: string;
  text: string;
  receiving: boolean;
}

/** What the indicator shows for the last chunk's time and the clock now. */
export function activityState(lastDataTime: number | null, now: number): ActivityState {
  if (lastDataTime === null) {
    return { color: 'var(--danger)', text: 'Waiting for data...', receiving: false };
  }
  const age = now - lastDataTime;
  // A chunk newer than the last tick gives a negative age: still receiving.
  if (age < 3000) return { color: 'var(--success)', text: 'Receiving data', receiving: true };
  const text = `No data for ${Math.floor(age / 1000)}s`;
  if (age < 10000) return { color: '#e6a817', text, receiving: false };
  return { color: 'var(--danger)', text, receiving: false };
}
