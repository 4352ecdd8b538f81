import { ChangePasswordForm } from "../lib/ui/ChangePasswordForm";
import { Dialog } from "../lib/ui/Dialog";
import { DialogButtons } from "../lib/ui/FormDialog";

export function ChangePasswordDialog(props: { onDone: () => void; onClose: () => void }) {
  return (
    <Dialog title="Change password" onClose={props.onClose} testId="change-password-dialog">
      <ChangePasswordForm
        onDone={props.onDone}
        actions={(busy) => (
          <div className="dialog-foot dialog-foot-inline">
            <DialogButtons action="Change password" busy={busy} onCancel={props.onClose} />
          </div>
        )}
      />
    </Dialog>
  );
}
