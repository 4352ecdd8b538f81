// Picks the transport of the driver that serves the page: the desktop
// window's script-message handler, or the loopback server's HTTP endpoint.
import { expandRows } from "./answerRows";
import { CommandFailure, setTransport, type Envelope } from "./invoke";

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: MessageHandler; shell?: MessageHandler } };
  }
}

interface MessageHandler {
  postMessage(msg: unknown): Promise<unknown>;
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

// The token the loopback server put in the page's address, and the address
// without it (null when it had none), in the form history.replaceState takes.
export function tokenOfAddress(href: string): { token: string; rest: string | null } {
  const url = new URL(href);
  if (!url.searchParams.has("token")) return { token: "", rest: null };
  const token = url.searchParams.get("token") ?? "";
  url.searchParams.delete("token");
  return { token, rest: url.pathname + url.search + url.hash };
}

// The server set its cookie with the page, so the token leaves the address
// bar and the history as soon as it is read; requests carry it from memory.
// After a reload the address has none and the cookie stands in.
let pageToken: string | null = null;
function token(): string {
  if (pageToken === null) {
    const { token, rest } = tokenOfAddress(window.location.href);
    pageToken = token;
    if (rest !== null) window.history.replaceState(window.history.state, "", rest);
  }
  return pageToken;
}

// An empty header would be refused, where the cookie is taken.
function tokenHeader(): Record<string, string> {
  const t = token();
  return t ? { "X-Corvane-Token": t } : {};
}

// The body as text, read as bytes and decoded once at the end: text()
// decodes each piece as it arrives, which slows the reading of a large answer
// (a big BoQ's runs to tens of megabytes) by a few hundred ms.
const utf8 = new TextDecoder();
export async function bodyText(res: Response): Promise<string> {
  return utf8.decode(await res.arrayBuffer());
}

function answerOf(text: string, status: string): Envelope {
  try {
    return JSON.parse(text) as Envelope;
  } catch {
    return { rejected: text || status };
  }
}

// Commands are asked to answer lists of records as rows, less than half the
// bytes for a large BoQ; they are turned back into the records here.
function fromRows(answer: Envelope): Envelope {
  if ("ok" in answer) return { ok: expandRows(answer.ok) };
  return answer;
}

// The shell's own services (file dialogs, the file browser's listing), which
// need no workspace or session: the desktop window's "shell" handler, else the
// loopback server's /shell/ endpoint.
export async function shellService<T>(name: string, args: unknown): Promise<T> {
  const handler = window.webkit?.messageHandlers?.shell;
  let answer: Envelope;
  if (handler) {
    const reply = await handler.postMessage({ cmd: name, args });
    answer = (typeof reply === "string" ? JSON.parse(reply) : reply) as Envelope;
  } else {
    const res = await fetch(`/shell/${name}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...tokenHeader() },
      body: JSON.stringify(args ?? {}),
    });
    answer = answerOf(await res.text(), `${res.status} ${res.statusText}`);
  }
  if ("ok" in answer) return answer.ok as T;
  throw new CommandFailure("error" in answer ? answer.error : null, "rejected" in answer ? answer.rejected : null);
}

export function connect(): void {
  const handler = window.webkit?.messageHandlers?.invoke;
  if (handler) {
    setTransport(async (name, args) => {
      const reply = await handler.postMessage({ cmd: name, args, answer: "rows" });
      return fromRows((typeof reply === "string" ? JSON.parse(reply) : reply) as Envelope);
    });
    window.addEventListener("corvane-event", (e) => {
      const detail = (e as CustomEvent).detail as { event: string; payload: unknown };
      deliver(detail.event, detail.payload);
    });
    return;
  }
  const events = token() ? `/events?token=${encodeURIComponent(token())}` : "/events";
  setTransport(async (name, args) => {
    const res = await fetch(`/invoke/${name}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Corvane-Answer": "rows", ...tokenHeader() },
      body: JSON.stringify(args ?? {}),
    });
    // The server answers a refused request (token, host) in plain text.
    return fromRows(answerOf(await bodyText(res), `${res.status} ${res.statusText}`));
  });
  const source = new EventSource(events);
  source.onmessage = (m) => {
    const data = JSON.parse(m.data) as { event: string; payload: unknown };
    deliver(data.event, data.payload);
  };
}
