// Picks the transport of the driver that serves the page: the desktop
// window's script-message handler, or the loopback server's HTTP endpoint.
import { setTransport, type Envelope } from "./invoke";

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: { postMessage(msg: unknown): Promise<unknown> } } };
  }
}

type EventListener = (payload: unknown) => void;
const listeners = new Map<string, Set<EventListener>>();

export function listen(event: string, fn: EventListener): () => void {
  if (!listeners.has(event)) listeners.set(event, new Set());
  listeners.get(event)!.add(fn);
  return () => listeners.get(event)?.delete(fn);
}

function deliver(event: string, payload: unknown): void {
  listeners.get(event)?.forEach((fn) => fn(payload));
}

// In the desktop window the page talks to the shell directly; otherwise it is
// served by the loopback server in a browser.
export function isDesktop(): boolean {
  return Boolean(window.webkit?.messageHandlers?.invoke);
}

export function connect(): void {
  const handler = window.webkit?.messageHandlers?.invoke;
  if (handler) {
    setTransport(async (name, args) => {
      const reply = await handler.postMessage({ cmd: name, args });
      return (typeof reply === "string" ? JSON.parse(reply) : reply) as Envelope;
    });
    window.addEventListener("corvane-event", (e) => {
      const detail = (e as CustomEvent).detail as { event: string; payload: unknown };
      deliver(detail.event, detail.payload);
    });
    return;
  }
  const token = new URLSearchParams(window.location.search).get("token") ?? "";
  setTransport(async (name, args) => {
    const res = await fetch(`/invoke/${name}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Corvane-Token": token },
      body: JSON.stringify(args ?? {}),
    });
    // The server answers a refused request (token, host) in plain text.
    const text = await res.text();
    try {
      return JSON.parse(text) as Envelope;
    } catch {
      return { rejected: text || `${res.status} ${res.statusText}` };
    }
  });
  const source = new EventSource(`/events?token=${encodeURIComponent(token)}`);
  source.onmessage = (m) => {
    const data = JSON.parse(m.data) as { event: string; payload: unknown };
    deliver(data.event, data.payload);
  };
}
