/**
 * How many rounds of measuring and placing a list may take in one frame.
 * Rounds run within the frame (each a render and a layout); should the
 * heights keep changing (a scroll bar that comes and goes with them), the
 * list waits for the next frame instead of spinning, and is woken then.
 */
export class FrameBudget {
  private count = 0;
  private frame: number | null = null;
  private starved = false;

  constructor(
    private readonly rounds: number,
    private readonly wake: () => void,
  ) {}

  /** True while this frame has a round left. */
  take(): boolean {
    if (this.frame === null) {
      this.frame = requestAnimationFrame(() => {
        this.frame = null;
        this.count = 0;
        if (this.starved) {
          this.starved = false;
          this.wake();
        }
      });
    }
    this.count += 1;
    if (this.count <= this.rounds) return true;
    this.starved = true;
    return false;
  }

  cancel(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
  }
}
