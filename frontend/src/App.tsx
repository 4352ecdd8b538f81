import { useEffect, useState } from "react";
import { workspaceStatus } from "./generated/bindings";

// The application shell; the gate and the windows grow from here.
export function App() {
  const [status, setStatus] = useState<string>("Connecting…");
  useEffect(() => {
    workspaceStatus()
      .then(() => setStatus("Ready"))
      .catch((e: Error) => setStatus(e.message));
  }, []);
  return (
    <main style={{ fontFamily: "'Exo 2', sans-serif", padding: 24 }}>
      <h1 style={{ color: "#4B5832" }}>Corvane</h1>
      <p>{status}</p>
    </main>
  );
}
