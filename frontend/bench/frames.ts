// Frame times in the page, shared by the grid benchmarks.
//
// A scroll step is timed two ways. By the clock read in each frame's
// callback, which also counts how late the callback got the thread: that
// jitter alone puts the p95 of an empty page at 17–18 ms. And by the frame's
// own timestamp, the time the browser began the frame: a frame the page
// could not finish in time shows there as two frame periods or more, which is
// what a viewer sees as a stutter.
import type { Page } from "playwright-core";

export interface FrameTimes {
  byClock: number[];
  byFrame: number[];
}

export function quantile(xs: number[], q: number) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

export function p95(xs: number[]) {
  return quantile(xs, 0.95);
}

export function stats(xs: number[]) {
  const s = [...xs].sort((a, b) => a - b);
  const mean = s.reduce((a, b) => a + b, 0) / Math.max(1, s.length);
  return `frames ${s.length}, mean ${mean.toFixed(1)} ms, p50 ${quantile(s, 0.5).toFixed(1)} ms, p95 ${quantile(s, 0.95).toFixed(1)} ms, max ${s[s.length - 1].toFixed(1)} ms`;
}

// Scrolls the element at `selector` by `px` a frame for `steps` frames.
export function scrollFrames(page: Page, selector: string, steps: number, px: number): Promise<FrameTimes> {
  return page.evaluate(
    async ({ selector, steps, px }) => {
      const el = document.querySelector<HTMLElement>(selector)!;
      const byClock: number[] = [];
      const byFrame: number[] = [];
      let last = performance.now();
      let lastFrame = NaN;
      for (let i = 0; i < steps; i++) {
        el.scrollTop += px;
        const frame = await new Promise<number>((r) => requestAnimationFrame(r));
        const now = performance.now();
        byClock.push(now - last);
        last = now;
        if (!Number.isNaN(lastFrame)) byFrame.push(frame - lastFrame);
        lastFrame = frame;
      }
      return { byClock, byFrame };
    },
    { selector, steps, px },
  );
}

// Jumps the element at `selector` to `count` places across its whole height:
// the time from each jump to the next frame.
export function jumpFrames(page: Page, selector: string, count: number): Promise<number[]> {
  return page.evaluate(
    async ({ selector, count }) => {
      const el = document.querySelector<HTMLElement>(selector)!;
      const times: number[] = [];
      for (let i = 0; i < count; i++) {
        const before = performance.now();
        el.scrollTop = (((i * 7919) % 100) / 100) * el.scrollHeight;
        await new Promise((r) => requestAnimationFrame(r));
        times.push(performance.now() - before);
      }
      return times;
    },
    { selector, count },
  );
}

// The frame intervals in whole frame periods, so that the page clock's
// rounding (0.1 ms) does not read as a late frame; and how many frames took
// more than one period. The period is the mean of the intervals near the
// median, which averages the rounding out.
export function inPeriods(byFrame: number[]) {
  const median = quantile(byFrame, 0.5);
  const near = byFrame.filter((t) => Math.abs(t - median) < median / 4);
  const period = near.reduce((a, b) => a + b, 0) / near.length;
  const periods = byFrame.map((t) => Math.max(1, Math.round(t / period)));
  return { period, p95: p95(periods) * period, long: periods.filter((n) => n > 1).length };
}
