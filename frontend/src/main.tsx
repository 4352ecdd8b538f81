import { createRoot } from "react-dom/client";
// Latin and Latin Extended cover every text the application writes.
import "@fontsource/exo-2/latin-400.css";
import "@fontsource/exo-2/latin-ext-400.css";
import "@fontsource/exo-2/latin-600.css";
import "@fontsource/exo-2/latin-ext-600.css";
import "./theme.css";
import { connect, listen } from "./transport";
import { followJobEvents } from "./lib/jobs";
import { App } from "./App";

connect();
// Job events are followed from the start, before any command could start a job.
followJobEvents(listen);
createRoot(document.getElementById("root")!).render(<App />);
