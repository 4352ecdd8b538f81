// Under --serve the session belongs to the process, so one page works at a
// time: a page that opens takes over, and every other page of the same
// browser steps aside until the user takes it back. The page that steps
// aside unmounts the application, saving what it can, so that nothing there
// (the idle lock, a pending change) acts in the other page's name.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { isDesktop } from "../transport";

const CHANNEL = "corvane-page";

export function OneTab(props: { children: ReactNode }) {
  const [aside, setAside] = useState(false);
  const channel = useRef<BroadcastChannel | null>(null);
  const id = useRef(`${Date.now()}-${Math.random()}`);

  useEffect(() => {
    if (isDesktop() || typeof BroadcastChannel === "undefined") return;
    const c = new BroadcastChannel(CHANNEL);
    channel.current = c;
    c.onmessage = (m) => {
      const data = m.data as { kind?: string; id?: string };
      if (data?.kind === "take" && data.id !== id.current) setAside(true);
    };
    c.postMessage({ kind: "take", id: id.current });
    return () => {
      c.close();
      channel.current = null;
    };
  }, []);

  if (!aside) return <>{props.children}</>;
  return (
    <div className="one-tab" data-testid="other-tab">
      <div className="one-tab-box">
        <p>Corvane is open in another tab.</p>
        <button
          type="button"
          className="btn btn-primary"
          autoFocus
          onClick={() => {
            channel.current?.postMessage({ kind: "take", id: id.current });
            setAside(false);
          }}
        >
          Use Corvane here
        </button>
      </div>
    </div>
  );
}
