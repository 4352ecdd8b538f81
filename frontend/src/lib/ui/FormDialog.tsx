// The frame of a dialog that is one form: its notices on top, the fields, then
// Cancel and the primary action. Enter in a field submits, Escape cancels (see
// Dialog), and the primary action waits while the last one is on its way.
import { useState, type ReactNode } from "react";
import { firstFieldProblem } from "../fieldRules";
import { Dialog } from "./Dialog";
import { Notice } from "./Notice";
import { conflictNotice } from "../projectVersion";

// Cancel, then the primary action. Without onAction the primary button submits
// the form it sits in.
export function DialogButtons(props: {
  action: string;
  onCancel: () => void;
  onAction?: () => void;
  busy?: boolean;
  disabled?: boolean;
  danger?: boolean;
  cancel?: string;
  // Before the buttons: the version held, another button.
  children?: ReactNode;
}) {
  return (
    <>
      {props.children}
      <button type="button" className="btn" onClick={props.onCancel}>
        {props.cancel ?? "Cancel"}
      </button>
      <button
        type={props.onAction ? "button" : "submit"}
        className={`btn ${props.danger ? "btn-danger" : "btn-primary"}`}
        disabled={props.busy || props.disabled}
        onClick={props.onAction}
      >
        {props.action}
      </button>
    </>
  );
}

export function FormDialog(props: {
  title: string;
  testId: string;
  width?: number;
  action: string;
  onSubmit: () => void;
  onClose: () => void;
  busy: boolean;
  // The primary action waits for something besides busy (a field still empty).
  disabled?: boolean;
  danger?: boolean;
  // The cancel button's word, "Cancel" unless given (No for a question).
  cancel?: string;
  error: string | null;
  // The conflict notice after a stale change (useProjectVersion's notice).
  notice?: string | null;
  // The form keeps what was typed over a newer copy (useTypedForm), so the
  // notice says that saving again is all it takes.
  keepsTyped?: boolean;
  // Left of the buttons, e.g. the version the dialog holds.
  aside?: ReactNode;
  // Why the form opens read-only, shown above its fields (readOnlyReason);
  // such a form takes no typing and has Close alone.
  readOnly?: string | null;
  children: ReactNode;
}) {
  // A field holding what it cannot take (a day count of "soon", a date of
  // "31/1") is named in words and nothing is sent.
  const [fieldProblem, setFieldProblem] = useState<string | null>(null);
  return (
    <Dialog title={props.title} onClose={props.onClose} testId={props.testId} width={props.width}>
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          const problem = props.readOnly ? null : firstFieldProblem(e.currentTarget);
          setFieldProblem(problem?.message ?? null);
          if (problem) return problem.field.focus();
          props.onSubmit();
        }}
      >
        <Notice tone="warn" testId="conflict-notice">
          {conflictNotice(props.notice, props.keepsTyped ?? false)}
        </Notice>
        <Notice tone="error" testId="dialog-error">
          {fieldProblem ?? props.error}
        </Notice>
        <Notice tone="info" testId="read-only-reason">
          {props.readOnly}
        </Notice>
        {props.readOnly ? (
          // Every field shows what is saved and none takes typing.
          <fieldset className="form-read-only" disabled>
            {props.children}
          </fieldset>
        ) : (
          props.children
        )}
        <div className="dialog-foot dialog-foot-inline">
          {props.readOnly ? (
            // Nothing to save: one way out.
            <>
              {props.aside}
              <button type="button" className="btn btn-primary" onClick={props.onClose}>
                Close
              </button>
            </>
          ) : (
            <DialogButtons action={props.action} onCancel={props.onClose} busy={props.busy} disabled={props.disabled} danger={props.danger} cancel={props.cancel}>
              {props.aside}
            </DialogButtons>
          )}
        </div>
      </form>
    </Dialog>
  );
}
