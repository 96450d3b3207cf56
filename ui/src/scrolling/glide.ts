/** The share of the way left to the end that a glide covers in a frame. */
const SHARE = 0.4;

/**
 * Where a glide from `top` toward `end` (scroll offsets) stands one frame
 * later: a share of the way left, at least a pixel, and the rest once that
 * is two pixels or less, so that it arrives in a few frames and never passes
 * the end.
 */
export function glideStep(top: number, end: number): number {
  const distance = end - top;
  if (Math.abs(distance) <= 2) return end;
  return top + Math.sign(distance) * Math.ceil(Math.abs(distance) * SHARE);
}
