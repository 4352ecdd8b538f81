import { Gate } from "./gate/Gate";

// The whole application is the gate; the shell lives at its end.
export function App() {
  return <Gate />;
}
