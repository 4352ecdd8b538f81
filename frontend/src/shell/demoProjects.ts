// Tools → Add demo projects: the three demo projects in one call, and one
// sentence for the status bar on how it went.
import { addDemoProjects } from "../generated/bindings";
import { errorMessage } from "../lib/errors";

export const DEMO_BUSY = "Adding the demo projects…";

export async function addDemos(): Promise<{ added: boolean; text: string }> {
  try {
    await addDemoProjects();
    return { added: true, text: "The demo projects DEMO-ST, DEMO-GV and DEMO-LH were added." };
  } catch (e) {
    return { added: false, text: `The demo projects could not be added: ${errorMessage(e)}` };
  }
}
