/** Writes text to the system clipboard; rejects where the web view offers none. */
export function copyText(text: string): Promise<void> {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clipboard?.writeText) return Promise.reject(new Error('Clipboard not available'));
  return clipboard.writeText(text);
}
