import { Gate } from "./gate/Gate";
import { FileBrowserHost } from "./shell/FileBrowser";
import { OneTab } from "./shell/OneTab";

// The whole application is the gate; the shell lives at its end. The file
// browser serves both.
export function App() {
  return (
    <OneTab>
      <Gate />
      <FileBrowserHost />
    </OneTab>
  );
}
