import { useState } from 'react';
import { inputLook } from '../theme/look';
import { MAX_TIMEOUT_MS, MIN_TIMEOUT_MS, parseTimeout } from './options';

/**
 * The "Read Timeout (ms)" number field. While it is being edited it shows
 * exactly what is typed, and every text that reads as a timeout is taken at
 * once; when it is left, or Enter is pressed, it shows the taken value again,
 * so that what it shows then is what a connect uses. Putting the taken value
 * back on every keystroke instead would turn "250" typed over "1000" into
 * "10005". An edit that ends on a text that is not a timeout gives back the
 * value from before the edit: "35000" passes through "3500" on the way, and
 * that prefix is not what the user meant.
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
  const [edit, setEdit] = useState<{ text: string; before: number } | null>(null);
  const settle = () => {
    if (edit !== null && parseTimeout(edit.text) === null) onChange(edit.before);
    setEdit(null);
  };
  return (
    <input
      id={id}
      type="number"
      min={MIN_TIMEOUT_MS}
      max={MAX_TIMEOUT_MS}
      step={100}
      value={edit?.text ?? value}
      disabled={disabled}
      onChange={(e) => {
        const text = e.target.value;
        const taken = parseTimeout(text);
        if (taken !== null) onChange(taken);
        // Typing passes through texts on the way to what is meant; a step of
        // the arrows (an input event without an input type) is a whole value
        // and ends the edit.
        const stepped = !(e.nativeEvent as Partial<InputEvent>).inputType;
        setEdit(stepped ? null : { text, before: edit?.before ?? value });
      }}
      onBlur={settle}
      onKeyDown={(e) => {
        if (e.key === 'Enter') settle();
      }}
      style={inputLook}
    />
  );
}
