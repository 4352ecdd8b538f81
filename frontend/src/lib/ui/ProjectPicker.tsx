// The project a window works on, chosen in its tool row from the projects
// the user may see.
import { Labelled } from "./Field";

export interface PickableProject {
  id: number;
  code: string;
  name: string;
}

export function ProjectPicker(props: { projects: PickableProject[]; value: number | null; onChange: (id: number) => void; className?: string }) {
  return (
    <Labelled label="Project" className={props.className}>
      <select className="input" value={props.value ?? ""} onChange={(e) => props.onChange(Number(e.target.value))} disabled={props.projects.length === 0}>
        {props.projects.map((p) => (
          <option key={p.id} value={p.id}>
            {p.code} — {p.name}
          </option>
        ))}
      </select>
    </Labelled>
  );
}
