// What the shell hands every window. Kept apart from the registry so that a
// window and the table that lists it never import each other.
import type { ModuleDef } from "../generated/bindings";

export interface WindowProps {
  module: ModuleDef;
  // The session's access to this window: read shows a read-only view.
  access: "read" | "write";
  // Where a menu entry asked the window to open (a tab, a dialog), if anywhere.
  intent?: string;
}
