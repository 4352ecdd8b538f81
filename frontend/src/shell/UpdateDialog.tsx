// Help → Check for updates: what the update server offers, and on the user's
// word the offered version downloaded and its signature checked. Where
// Corvane may replace its own program the update is installed and a restart
// offered (never forced: the windows may hold what the user typed); elsewhere
// the dialog says where the verified file was saved.
import { useEffect, useState } from "react";
import { errorMessage } from "../lib/errors";
import { Dialog } from "../lib/ui/Dialog";
import { Notice } from "../lib/ui/Notice";
import { shellService } from "../transport";

// The shell's answers (check_update, install_update).
interface Offer {
  configured: boolean;
  current: string;
  version: string | null;
  notes: string;
}
interface Download {
  version: string;
  path: string;
  installed: boolean;
  reason: string;
}

const NOT_CONFIGURED = "No update server is configured, so Corvane cannot look for updates.";

// What the dialog says once the download is verified.
function downloadText(d: Download): string {
  if (d.installed) return `Corvane ${d.version} was downloaded, its signature verified and the update installed. Restart Corvane to use it.`;
  return `Corvane ${d.version} was downloaded and its signature verified. It was saved as ${d.path}. ${d.reason} Install it from there.`;
}

export function UpdateDialog(props: { onClose: () => void }) {
  const [offer, setOffer] = useState<Offer | null>(null);
  const [busy, setBusy] = useState<"asking" | "downloading" | null>("asking");
  const [download, setDownload] = useState<Download | null>(null);
  const [error, setError] = useState<string | null>(null);

  // Runs one request of the shell's; its answer or its refusal, in words, shows.
  const ask = <T,>(step: "asking" | "downloading", name: string, take: (answer: T) => void) => {
    setBusy(step);
    setError(null);
    shellService<T>(name, {})
      .then(take, (e) => setError(errorMessage(e)))
      .finally(() => setBusy(null));
  };
  useEffect(() => ask<Offer>("asking", "check_update", setOffer), []);
  const install = () => ask<Download>("downloading", "install_update", setDownload);
  const restart = () => void shellService("restart", {}).catch((e) => setError(errorMessage(e)));

  const offered = offer?.version ?? null;
  // The buttons keep their places from step to step, so the focus stays on
  // the one the user pressed; a press while a request runs does nothing.
  const action = download?.installed
    ? { label: "Restart now", run: restart }
    : offered && !download
      ? { label: "Download and install", run: () => busy === null && install() }
      : null;
  const footer = (
    <>
      <button key="close" type="button" className={action ? "btn" : "btn btn-primary"} onClick={props.onClose}>
        {download?.installed ? "Later" : "Close"}
      </button>
      {action && (
        <button key="action" type="button" className="btn btn-primary" onClick={action.run} aria-busy={busy !== null}>
          {action.label}
        </button>
      )}
    </>
  );

  return (
    <Dialog title="Check for updates" onClose={props.onClose} testId="update-dialog" width={560} footer={footer}>
      {busy === "asking" && <p className="muted">Asking the update server…</p>}
      {offer && !offer.configured && <Notice tone="info">{NOT_CONFIGURED}</Notice>}
      {offer?.configured && !offered && <p data-testid="update-status">Corvane {offer.current} is up to date.</p>}
      {offered && (
        <>
          <p data-testid="update-status">
            Corvane <strong>{offered}</strong> is available; this is {offer?.current}.
          </p>
          {offer?.notes && (
            <div className="update-notes" data-testid="update-notes">
              {offer.notes}
            </div>
          )}
        </>
      )}
      {busy === "downloading" && <p className="muted">Downloading Corvane {offered} and checking its signature…</p>}
      <Notice tone="error" testId="update-error">
        {error}
      </Notice>
      <Notice tone="info" testId="update-done">
        {download && downloadText(download)}
      </Notice>
    </Dialog>
  );
}
