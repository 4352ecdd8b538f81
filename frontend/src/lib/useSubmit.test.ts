import { describe, expect, it } from "vitest";
import { CommandFailure } from "../invoke";
import { AlreadyShown } from "./errors";
import { CONFLICT_NOTICE } from "./projectVersion";
import { submitter, type SubmitOptions } from "./useSubmit";

// A submitter whose busy and error changes are written down in order.
function form(options: SubmitOptions = {}) {
  const busy: boolean[] = [];
  const errors: (string | null)[] = [];
  const run = submitter(options, { busy: (on) => busy.push(on), error: (m) => errors.push(m) });
  return { run, busy, errors };
}

const refused = new CommandFailure({ kind: "invalid", message: "Name is required." }, null);

describe("submitter", () => {
  // `errors` starts with the clearing of the last message as the action starts.
  it.each([
    {
      name: "a refusal shows the back end's words and frees the form",
      options: {},
      fails: refused,
      ok: false,
      busy: [true, false],
      errors: [null, "Name is required."],
      again: true,
    },
    {
      name: "a refusal frees a form that leaves on success",
      options: { leaves: true },
      fails: refused,
      ok: false,
      busy: [true, false],
      errors: [null, "Name is required."],
      again: true,
    },
    {
      name: "a failure shown elsewhere adds no message",
      options: { leaves: true },
      fails: new AlreadyShown(CONFLICT_NOTICE),
      ok: false,
      busy: [true, false],
      errors: [null, null],
      again: true,
    },
    { name: "a form that stays is ready again after a success", options: {}, fails: null, ok: true, busy: [true, false], errors: [null], again: true },
    { name: "a form that leaves stays busy after a success", options: { leaves: true }, fails: null, ok: true, busy: [true], errors: [null], again: false },
  ])("$name", async (c) => {
    const f = form(c.options);
    const ok = await f.run(async () => {
      if (c.fails) throw c.fails;
    });
    expect(ok).toBe(c.ok);
    expect(f.busy).toEqual(c.busy);
    expect(f.errors).toEqual(c.errors);
    let ranAgain = false;
    await f.run(async () => {
      ranAgain = true;
    });
    expect(ranAgain).toBe(c.again);
  });

  it("runs one action at a time: a second press while one is on its way sends nothing", async () => {
    const f = form();
    let finish = () => {};
    const first = f.run(() => new Promise<void>((r) => (finish = r)));
    let secondCalled = false;
    expect(
      await f.run(async () => {
        secondCalled = true;
      }),
    ).toBe(false);
    expect(secondCalled).toBe(false);
    finish();
    expect(await first).toBe(true);
    expect(f.busy).toEqual([true, false]);
  });
});
