import { ChangePasswordForm } from "../gate/ChangePasswordForm";
import { Dialog } from "../lib/ui/Dialog";

export function ChangePasswordDialog(props: { onDone: () => void; onClose: () => void }) {
  return (
    <Dialog title="Change password" onClose={props.onClose} testId="change-password-dialog">
      <ChangePasswordForm
        onDone={props.onDone}
        actions={(busy) => (
          <div className="dialog-foot dialog-foot-inline">
            <button type="button" className="btn" onClick={props.onClose}>
              Cancel
            </button>
            <button className="btn btn-primary" disabled={busy}>
              Change password
            </button>
          </div>
        )}
      />
    </Dialog>
  );
}
