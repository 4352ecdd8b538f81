// A form's submission: the action runs once at a time, `busy` is set while it
// runs, and a failure shows as the back end's message (a change the user
// declined to make shows none). What the user typed is
// the form's own state and nothing here touches it, so after a refusal the
// user corrects the text and submits again.
import { useRef, useState } from "react";
import { AlreadyShown, errorMessage, isDeclined } from "./errors";

export interface SubmitOptions {
  // The form goes away after a success (a dialog closing, a screen giving
  // way): busy stays set until it has gone, so nothing is sent twice meanwhile.
  leaves?: boolean;
}

export interface Submit {
  busy: boolean;
  error: string | null;
  // Runs the action unless one is still running; true when it went through.
  run(action: () => Promise<unknown>): Promise<boolean>;
  // A message of the form's own (a check made before sending), or none.
  setError(message: string | null): void;
}

// The rules without React, so that they can be tested as they are.
export function submitter(options: SubmitOptions, show: { busy(on: boolean): void; error(message: string | null): void }) {
  let running = false;
  return async (action: () => Promise<unknown>): Promise<boolean> => {
    if (running) return false;
    running = true;
    show.busy(true);
    show.error(null);
    try {
      await action();
    } catch (e) {
      running = false;
      show.busy(false);
      show.error(e instanceof AlreadyShown || isDeclined(e) ? null : errorMessage(e));
      return false;
    }
    if (!options.leaves) {
      running = false;
      show.busy(false);
    }
    return true;
  };
}

// The options are read once, when the form first renders.
export function useSubmit(options: SubmitOptions = {}): Submit {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useRef<Submit["run"] | null>(null);
  run.current ??= submitter(options, { busy: setBusy, error: setError });
  return { busy, error, run: run.current, setError };
}
