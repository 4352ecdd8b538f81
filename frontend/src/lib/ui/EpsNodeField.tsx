// Choosing an EPS node by its path, for the windows that place a project.
import type { EpsNode } from "../../generated/bindings";
import { nodeChoices } from "../epsTree";
import { Labelled } from "./Field";

export function EpsNodeField(props: { nodes: EpsNode[]; value: number; onChange: (id: number) => void; className?: string }) {
  return (
    <Labelled label="EPS node" className={props.className}>
      <select className="input" value={props.value} onChange={(e) => props.onChange(Number(e.target.value))}>
        {nodeChoices(props.nodes).map((c) => (
          <option key={c.id} value={c.id}>
            {c.label}
          </option>
        ))}
      </select>
    </Labelled>
  );
}
