import React from "react";
import { createRoot } from "react-dom/client";
import "@fontsource/exo-2/400.css";
import "@fontsource/exo-2/600.css";
import { connect } from "./transport";
import { App } from "./App";

connect();
createRoot(document.getElementById("root")!).render(<App />);
