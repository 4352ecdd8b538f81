// Confirming an action that cannot be taken back (a deletion, a build): the
// question, Cancel and the action. A refusal shows in the dialog, which stays
// open; once the action went through the dialog gives way.
import { useState } from "react";
import { changeValue, type ChangeOutcome } from "../projectVersion";
import { useSubmit } from "../useSubmit";
import { FormDialog } from "./FormDialog";

export function ConfirmDialog(props: {
  title: string;
  text: string;
  action: string;
  run: () => Promise<unknown>;
  onDone: () => void;
  onClose: () => void;
  // The conflict notice after a stale attempt.
  notice?: string | null;
}) {
  const s = useSubmit({ leaves: true });
  return (
    <FormDialog
      title={props.title}
      action={props.action}
      danger
      busy={s.busy}
      error={s.error}
      notice={props.notice}
      onSubmit={() =>
        void s.run(async () => {
          await props.run();
          props.onDone();
        })
      }
      onClose={props.onClose}
      testId="confirm-dialog"
    >
      <p>{props.text}</p>
    </FormDialog>
  );
}

// A confirmed change under the project's version lock, the one way every
// window confirms one. On a stale version the window loads the project again
// and the dialog stays open, to be confirmed again against the latest data,
// with the conflict notice saying why (the window's own waits behind it).
export function ConfirmChange<R>(props: {
  title: string;
  text: string;
  action: string;
  change: (run: (version: number) => Promise<R>) => Promise<ChangeOutcome<R>>;
  run: (version: number) => Promise<R>;
  onDone: () => void;
  onClose: () => void;
}) {
  const { change, run, ...rest } = props;
  const [notice, setNotice] = useState<string | null>(null);
  return (
    <ConfirmDialog
      {...rest}
      notice={notice}
      run={async () => {
        const out = await change(run);
        setNotice(!out.ok && out.conflict ? out.message : null);
        return changeValue(out);
      }}
    />
  );
}
