import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IDLE_CHECK_MS, IDLE_TIMEOUT_MS, IdleWatch, idleSettings, watchActivity } from "./idle";

const standard = { timeoutMs: IDLE_TIMEOUT_MS, checkMs: IDLE_CHECK_MS };

describe("IdleWatch", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  it("locks at the first check once 15 minutes have passed without activity", () => {
    const onIdle = vi.fn();
    new IdleWatch(standard, onIdle).start();
    vi.advanceTimersByTime(IDLE_TIMEOUT_MS - 1);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onIdle).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(10 * IDLE_TIMEOUT_MS);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });

  it.each([
    // activity time → when the lock comes: the first 15 s check at or after activity + 15 min
    [100_000, 1_005_000],
    [105_000, 1_005_000],
    [899_999, 1_800_000],
  ])("counts from the latest activity (%i ms)", (activityAt, lockAt) => {
    const onIdle = vi.fn();
    const watch = new IdleWatch(standard, onIdle);
    watch.start();
    vi.advanceTimersByTime(activityAt);
    watch.touch();
    vi.advanceTimersByTime(lockAt - activityAt - 1);
    expect(onIdle).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });

  it("restarting counts as activity (unlock)", () => {
    const onIdle = vi.fn();
    const watch = new IdleWatch(standard, onIdle);
    watch.start();
    vi.advanceTimersByTime(IDLE_TIMEOUT_MS);
    expect(onIdle).toHaveBeenCalledTimes(1);
    expect(watch.running).toBe(false);
    watch.start();
    vi.advanceTimersByTime(IDLE_TIMEOUT_MS - IDLE_CHECK_MS);
    expect(onIdle).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(IDLE_CHECK_MS);
    expect(onIdle).toHaveBeenCalledTimes(2);
  });

  it("a stopped watch never locks", () => {
    const onIdle = vi.fn();
    const watch = new IdleWatch(standard, onIdle);
    watch.start();
    watch.stop();
    vi.advanceTimersByTime(2 * IDLE_TIMEOUT_MS);
    expect(onIdle).not.toHaveBeenCalled();
  });

  it("every kind of input counts as activity, and nothing after unwatching", () => {
    const target = new EventTarget();
    const onIdle = vi.fn();
    const watch = new IdleWatch(standard, onIdle);
    const unwatch = watchActivity(target, watch);
    watch.start();
    for (const type of ["mousemove", "mousedown", "keydown", "wheel", "touchstart"]) {
      vi.advanceTimersByTime(IDLE_TIMEOUT_MS - IDLE_CHECK_MS);
      target.dispatchEvent(new Event(type));
    }
    expect(onIdle).not.toHaveBeenCalled();
    unwatch();
    vi.advanceTimersByTime(IDLE_TIMEOUT_MS - IDLE_CHECK_MS);
    target.dispatchEvent(new Event("keydown"));
    vi.advanceTimersByTime(IDLE_CHECK_MS);
    expect(onIdle).toHaveBeenCalledTimes(1);
  });
});

describe("idleSettings", () => {
  it.each([
    ["", standard],
    ["?token=abc", standard],
    ["?idleMs=3000", { timeoutMs: 3000, checkMs: 750 }],
    ["?idleMs=100", { timeoutMs: 100, checkMs: 50 }],
    ["?idleMs=abc", standard],
    ["?idleMs=-5", standard],
    ["?idleMs=0", standard],
  ])("%j", (search, expected) => {
    expect(idleSettings(search)).toEqual(expected);
  });
});
