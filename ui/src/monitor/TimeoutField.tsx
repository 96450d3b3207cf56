import { useState } from 'react';
import { inputLook } from '../theme/look';
import { MAX_TIMEOUT_MS, MIN_TIMEOUT_MS, parseTimeout } from './options';

/**
 * The "Read Timeout (ms)" number field. While it is being edited it shows
 * exactly what is typed, and every text that reads as a timeout is taken at
 * once; when it is left, or Enter is pressed, it shows the taken value again,
 * so that what it shows then is what a connect uses. Putting the taken value
 * back on every keystroke instead would turn "250" typed over "1000" into
 * "10005".
 */
export function TimeoutField({
  id,
  value,
  onChange,
  disabled,
}: {
  id: string;
  value: number;
  onChange: (value: number) => void;
  disabled: boolean;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const settle = () => setDraft(null);
  return (
    <input
      id={id}
      type="number"
      min={MIN_TIMEOUT_MS}
      max={MAX_TIMEOUT_MS}
      step={100}
      value={draft ?? value}
      disabled={disabled}
      onChange={(e) => {
        setDraft(e.target.value);
        const taken = parseTimeout(e.target.value);
        if (taken !== null) onChange(taken);
      }}
      onBlur={settle}
      onKeyDown={(e) => {
        if (e.key === 'Enter') settle();
      }}
      style={inputLook}
    />
  );
}
