import type { Session } from "../generated/bindings";
import { GateFrame } from "./GateFrame";
import { ChangePasswordForm } from "../lib/ui/ChangePasswordForm";

export function ChangePasswordScreen(props: { session: Session; onDone: () => void; onSignOut: () => void }) {
  return (
    <GateFrame
      testId="change-password-screen"
      footer={
        <button type="button" className="link" onClick={props.onSignOut}>
          Sign out
        </button>
      }
    >
      <h1 className="gate-title">Change your password</h1>
      <p className="gate-sub">{props.session.name}, your password must be changed before you continue.</p>
      <ChangePasswordForm
        onDone={props.onDone}
        actions={(busy) => (
          <button className="btn btn-primary btn-wide" disabled={busy}>
            Change password
          </button>
        )}
      />
    </GateFrame>
  );
}
