// Stands in for a window until it is built.
import type { WindowProps } from "../lib/shellApi";
import "./windows.css";

export function PendingWindow(props: WindowProps) {
  return (
    <div className="pending-window" data-testid="pending-window">
      <div className="pending-mark" aria-hidden="true" />
      <h2>{props.module.title}</h2>
      <p className="muted">This window is being built and will arrive in a later update.</p>
    </div>
  );
}
