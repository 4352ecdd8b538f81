// The windows by module key. A window that is not built yet shows its title
// and a short note; each window registers itself here when it is built.
import type { ComponentType } from "react";
import type { WindowKey } from "../generated/bindings";
import { BillsWindow } from "./bills/BillsWindow";
import { CodesWindow } from "./codes/CodesWindow";
import { BoqWindow } from "./boq/BoqWindow";
import { PendingWindow } from "./PendingWindow";
import { ProjectsWindow } from "./projects/ProjectsWindow";
import { RegistersWindow } from "./registers/RegistersWindow";
import type { WindowProps } from "./types";
import { UsersWindow } from "./users/UsersWindow";

const built: Partial<Record<WindowKey, ComponentType<WindowProps>>> = {
  boq: BoqWindow,
  projects: ProjectsWindow,
  users: UsersWindow,
  bills: BillsWindow,
  codes: CodesWindow,
  registers: RegistersWindow,
};

export function windowFor(moduleKey: WindowKey): ComponentType<WindowProps> {
  return built[moduleKey] ?? PendingWindow;
}
