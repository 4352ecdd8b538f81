// The cost dashboard. Until its figures arrive the window offers the one
// thing already kept here: the project's manual inputs.
import { useState } from "react";
import type { WindowProps } from "../../lib/shellApi";
import { useShell } from "../../lib/shellApi";
import { WindowFrame } from "../../lib/ui/WindowFrame";
import { InputsDialog } from "./InputsDialog";
import "./dashboard.css";

export function DashboardWindow(props: WindowProps) {
  const shell = useShell();
  const [open, setOpen] = useState(false);
  return (
    <WindowFrame testId="dashboard-window" work="to keep its dashboard inputs">
      {(project) => (
        <div className="dash-placeholder">
          <h2>{props.module.title}</h2>
          <button type="button" className="btn btn-primary" onClick={() => setOpen(true)}>
            Inputs…
          </button>
          {open && (
            <InputsDialog
              projectId={project.id}
              canWrite={shell.canWrite("dashboard")}
              tab="early_warnings"
              onChanged={() => undefined}
              onClose={() => setOpen(false)}
            />
          )}
        </div>
      )}
    </WindowFrame>
  );
}
