// The idle lock. The back end keeps no idle timer: the front end notices that
// nobody has touched mouse or keyboard for the timeout and locks the session.
export const IDLE_TIMEOUT_MS = 900_000;
export const IDLE_CHECK_MS = 15_000;

// Mouse moves and presses, key presses, wheel and touch count as activity.
export const ACTIVITY_EVENTS = ["mousemove", "mousedown", "keydown", "wheel", "touchstart", "touchmove"] as const;

export interface IdleSettings {
  timeoutMs: number;
  checkMs: number;
}

// The end-to-end tests shorten the timeout with ?idleMs=N; the check interval
// shrinks with it so a short timeout is noticed promptly.
export function idleSettings(search: string): IdleSettings {
  const raw = new URLSearchParams(search).get("idleMs");
  const n = raw === null ? NaN : Number(raw);
  const timeoutMs = Number.isFinite(n) && n > 0 ? Math.floor(n) : IDLE_TIMEOUT_MS;
  const checkMs = Math.min(IDLE_CHECK_MS, Math.max(50, Math.floor(timeoutMs / 4)));
  return { timeoutMs, checkMs };
}

export class IdleWatch {
  private last = 0;
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly settings: IdleSettings,
    private readonly onIdle: () => void,
  ) {}

  // Starting counts as activity: the timeout runs from sign-in or unlock.
  start(): void {
    this.stop();
    this.last = Date.now();
    this.timer = setInterval(() => this.check(), this.settings.checkMs);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  get running(): boolean {
    return this.timer !== null;
  }

  touch(): void {
    this.last = Date.now();
  }

  private check(): void {
    if (Date.now() - this.last < this.settings.timeoutMs) return;
    this.stop();
    this.onIdle();
  }
}

// Feeds the watch from the page's input events; returns the way to stop.
export function watchActivity(target: EventTarget, watch: IdleWatch): () => void {
  const touch = () => watch.touch();
  const opts: AddEventListenerOptions = { capture: true, passive: true };
  for (const e of ACTIVITY_EVENTS) target.addEventListener(e, touch, opts);
  return () => {
    for (const e of ACTIVITY_EVENTS) target.removeEventListener(e, touch, opts);
  };
}
