import type { CSSProperties } from 'react';

// Inline looks shared by the panels. Colours are the stylesheet's theme variables.

export const MONO_FONTS = '"SF Mono", "JetBrains Mono", "Menlo", monospace';

export const sectionHeading: CSSProperties = {
  fontSize: 11,
  fontWeight: 600,
  textTransform: 'uppercase',
  letterSpacing: '0.05em',
  color: 'var(--text-muted)',
  paddingBottom: 8,
  borderBottom: '1px solid var(--border)',
  marginBottom: 12,
};

export const fieldGroup: CSSProperties = { marginBottom: 8 };

export const fieldLabel: CSSProperties = {
  display: 'block',
  fontSize: 10,
  color: 'var(--text-muted)',
  textTransform: 'uppercase',
  letterSpacing: '0.04em',
  marginBottom: 4,
};

export const caption: CSSProperties = { ...fieldLabel, marginBottom: 6 };

export const inputLook: CSSProperties = {
  background: 'var(--input-bg)',
  border: '1px solid var(--border)',
  borderRadius: 6,
  padding: '5px 8px',
  color: 'var(--text)',
  fontSize: 12,
  fontFamily: MONO_FONTS,
  width: '100%',
  outline: 'none',
};

/**
 * A choice list drawn by the stylesheet (no native look): the fill is set as a
 * colour alone, since the `background` shorthand would also clear the
 * stylesheet's arrow image, and the right padding leaves the arrow its room.
 */
export const drawnSelectLook: CSSProperties = {
  ...inputLook,
  background: undefined,
  backgroundColor: 'var(--input-bg)',
  padding: '5px 28px 5px 8px',
};

/** Choice lists keep the web view's own look. */
export const selectLook: CSSProperties = { ...inputLook, appearance: 'auto' };

/** Transparent outlined button in one colour, full width. */
export function outlinedButton(colour: string): CSSProperties {
  return {
    background: 'transparent',
    border: `1px solid ${colour}`,
    color: colour,
    padding: '6px 12px',
    borderRadius: 6,
    fontSize: 12,
    fontWeight: 500,
    width: '100%',
    marginTop: 4,
  };
}

export const disabledLook: CSSProperties = { opacity: 0.4, cursor: 'not-allowed' };
