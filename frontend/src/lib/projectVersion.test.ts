import { describe, expect, it, vi } from "vitest";
import { CommandFailure } from "../invoke";
import { AlreadyShown } from "./errors";
import {
  changeQueue,
  changeValue,
  CONFLICT_KEPT_NOTICE,
  CONFLICT_NOTICE,
  conflictNotice,
  runVersionedChange,
  type ChangeOutcome,
  type VersionPort,
} from "./projectVersion";

// A project held at `version`; refresh plays the reload and may move it on.
function port(version: number | null, nextVersions: number[] = []) {
  let held = version;
  const refresh = vi.fn(async () => {
    if (nextVersions.length) held = nextVersions.shift()!;
  });
  const p: VersionPort = { current: () => held, refresh };
  return { p, refresh, held: () => held };
}

const conflict = (current: number) =>
  new CommandFailure({ kind: "conflict", message: "Someone saved a newer copy of this project.", currentVersion: current }, null);

describe("runVersionedChange", () => {
  it("passes the held version and reloads after a success", async () => {
    const { p, refresh, held } = port(4, [5]);
    const change = vi.fn(async (v: number) => `saved at ${v}`);
    const out = await runVersionedChange(p, change);
    expect(change).toHaveBeenCalledWith(4);
    expect(out).toEqual({ ok: true, value: "saved at 4" });
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(held()).toBe(5);
  });

  it("on a conflict reloads and asks for the change again, without retrying it", async () => {
    const { p, refresh, held } = port(4, [9]);
    const change = vi.fn(async () => {
      throw conflict(9);
    });
    const out = await runVersionedChange(p, change);
    expect(out).toEqual({ ok: false, conflict: true, message: CONFLICT_NOTICE, currentVersion: 9 });
    expect(change).toHaveBeenCalledTimes(1);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(held()).toBe(9);
    // The next attempt carries the reloaded version.
    const again = vi.fn(async (v: number) => v);
    expect(await runVersionedChange(p, again)).toEqual({ ok: true, value: 9 });
  });

  it("shows other failures as worded and keeps the data as it is", async () => {
    const { p, refresh } = port(2);
    const out = await runVersionedChange(p, async () => {
      throw new CommandFailure({ kind: "forbidden", message: "This edition is read-only." }, null);
    });
    expect(out).toEqual({ ok: false, conflict: false, kind: "forbidden", message: "This edition is read-only." });
    expect(refresh).not.toHaveBeenCalled();
  });

  it("loads the version first when the window holds none", async () => {
    const { p, refresh } = port(null, [3, 4]);
    const change = vi.fn(async (v: number) => v);
    expect(await runVersionedChange(p, change)).toEqual({ ok: true, value: 3 });
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it("a success whose reload fails still counts as a success", async () => {
    const p: VersionPort = { current: () => 1, refresh: async () => Promise.reject(new Error("gone")) };
    expect(await runVersionedChange(p, async () => "ok")).toEqual({ ok: true, value: "ok" });
  });
});

describe("changeValue", () => {
  const thrown = (out: ChangeOutcome<number>) => {
    try {
      changeValue(out);
    } catch (e) {
      return e;
    }
    return null;
  };

  it("gives the value of a change that went through", () => {
    expect(changeValue({ ok: true, value: 7 })).toBe(7);
  });

  it("throws a refusal's words for the form, and a conflict quietly", () => {
    const refusal = thrown({ ok: false, conflict: false, kind: "invalid", message: "Bill number is required." });
    expect(refusal).toBeInstanceOf(Error);
    expect(refusal).not.toBeInstanceOf(AlreadyShown);
    expect((refusal as Error).message).toBe("Bill number is required.");
    expect(thrown({ ok: false, conflict: true, message: CONFLICT_NOTICE })).toBeInstanceOf(AlreadyShown);
  });
});

describe("changeQueue", () => {
  it("runs changes one after another, each with the version the one before left", async () => {
    const { p } = port(4, [5, 6]);
    const inLine = changeQueue();
    const seen: number[] = [];
    const save = (label: string) => async (v: number) => {
      seen.push(v);
      return label;
    };
    // Started together, as a row saved on leaving it and the form's button.
    const [row, form] = await Promise.all([inLine(() => runVersionedChange(p, save("row"))), inLine(() => runVersionedChange(p, save("form")))]);
    expect([row, form]).toEqual([
      { ok: true, value: "row" },
      { ok: true, value: "form" },
    ]);
    expect(seen).toEqual([4, 5]);
  });

  it("goes on after a change that failed", async () => {
    const inLine = changeQueue();
    const failed = inLine(async () => Promise.reject(new Error("refused")));
    const next = inLine(async () => "next");
    await expect(failed).rejects.toThrow("refused");
    expect(await next).toBe("next");
  });
});

describe("conflictNotice", () => {
  it.each([
    [CONFLICT_NOTICE, true, CONFLICT_KEPT_NOTICE],
    [CONFLICT_NOTICE, false, CONFLICT_NOTICE],
    // Any other text is the back end's, shown as it is.
    ["Project not found.", true, "Project not found."],
    [null, true, null],
  ])("%j in a form that keeps typing: %j", (notice, kept, want) => {
    expect(conflictNotice(notice, kept)).toBe(want);
  });
});
