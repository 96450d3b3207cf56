/** How a change is shown: at once, or at the pace of a stream. */
export type Pace = 'now' | 'paced';

/**
 * The longest a received chunk waits before the table and the log show it,
 * while chunks keep coming: under a steady stream they change ten times a
 * second, not with every delivery (a frame's worth of layout and painting
 * each); a chunk after a quiet spell shows at once.
 */
export const STREAM_PACE_MS = 100;

/**
 * Shows what a stream brings at a pace a reader can follow and the page can
 * afford: news after a quiet spell shows at once (once the running script is
 * done, so that the news of one delivery shows together), news that keeps
 * coming at most once per `interval`. What is shown is whatever is new by
 * then, all of it and in order: the pacer only decides when the views are
 * told. A change that shows now (the user's own doing) takes the stream's
 * waiting news along.
 *
 * Each view hands in the function that tells it (`publish`, one unchanging
 * function per view); all that wait are called together, so that the views
 * change in one render.
 */
export class Pacer {
  private readonly waiting = new Set<() => void>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private soon = false;
  private stopped = false;
  /** When the stream's news was last shown. */
  private pacedAt = Number.NEGATIVE_INFINITY;

  constructor(
    private readonly interval: number,
    private readonly clock: () => number = () => performance.now(),
  ) {}

  /** Tells `publish` now or at the pace, with everything else that waits. */
  show(publish: () => void, pace: Pace): void {
    if (this.stopped) return;
    this.waiting.add(publish);
    if (pace === 'now') {
      this.flush();
      return;
    }
    if (this.timer !== null || this.soon) return;
    const wait = this.pacedAt + this.interval - this.clock();
    if (wait > 0) {
      this.timer = setTimeout(() => this.flush(), wait);
      return;
    }
    this.soon = true;
    queueMicrotask(() => {
      if (this.soon) this.flush();
    });
  }

  /** Drops what waits; nothing is told until `start`. */
  stop(): void {
    this.stopped = true;
    this.cancel();
    this.waiting.clear();
  }

  start(): void {
    this.stopped = false;
  }

  private cancel(): boolean {
    const paced = this.timer !== null || this.soon;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.soon = false;
    return paced;
  }

  private flush(): void {
    if (this.cancel()) this.pacedAt = this.clock();
    const publishes = [...this.waiting];
    this.waiting.clear();
    publishes.forEach((publish) => publish());
  }
}
