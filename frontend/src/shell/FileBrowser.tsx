// The in-page open and save dialog under --serve: the folders and files of one
// folder from the loopback server, the kinds of file the window accepts, a
// name (or a whole typed path), and the question before a file is replaced.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { errorMessage } from "../lib/errors";
import { fileName, joinPath } from "../lib/paths";
import { Dialog } from "../lib/ui/Dialog";
import { DialogButtons } from "../lib/ui/FormDialog";
import { Field, Labelled } from "../lib/ui/Field";
import { Icon } from "../lib/ui/icons";
import { Notice } from "../lib/ui/Notice";
import { shellService } from "../transport";
import { chooseTyped, type PathStatus } from "./fileChoice";
import { matchesFilter, type FileFilter } from "../lib/fileDialogs";
import { setFileBrowserHost, type FileRequest } from "./fileService";
import "./fileBrowser.css";

interface Listing {
  folder: string;
  parent: string | null;
  entries: { name: string; folder: boolean }[];
}

const NAME_ID = "file-browser-name";

function filterLabel(f: FileFilter): string {
  return `${f.name} (${f.extensions.map((e) => "*." + e).join(", ")})`;
}

export function FileBrowser(props: { request: FileRequest; onDone: (path: string | null) => void }) {
  const { request } = props;
  const save = request.kind === "save";
  const filters = request.options.filters;
  const [listing, setListing] = useState<Listing | null>(null);
  const [location, setLocation] = useState(request.start);
  const [filterIndex, setFilterIndex] = useState(0);
  const [name, setName] = useState(request.kind === "save" ? request.options.defaultName : "");
  const [replace, setReplace] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // A bare name confirmed before the first listing arrives, acted on once it does.
  const [queued, setQueued] = useState<string | null>(null);
  const filter = filters[filterIndex] ?? null;
  // Only the folder asked for last is shown, whichever listing answers first.
  const asked = useRef(0);

  const go = async (path: string, fallback?: string) => {
    const turn = ++asked.current;
    setError(null);
    try {
      const l = await shellService<Listing>("list_folder", { path });
      if (turn !== asked.current) return;
      setListing(l);
      setLocation(l.folder);
    } catch (e) {
      if (turn !== asked.current) return;
      if (fallback !== undefined) return go(fallback);
      setQueued(null);
      setError(errorMessage(e));
    }
  };

  useEffect(() => {
    // A start folder that has gone away falls back to the user's own folder.
    void go(request.start, "");
    // The name is what the user most often changes; the dialog itself focused the folder.
    const box = document.getElementById(NAME_ID) as HTMLInputElement | null;
    box?.focus();
    box?.select();
  }, []);

  const choose = async (typed: string) => {
    if (!typed.trim()) return;
    setBusy(true);
    setError(null);
    try {
      const status = (path: string) => shellService<PathStatus>("path_status", { path });
      const c = await chooseTyped(typed, listing?.folder ?? null, { save, filters, filter, status });
      if (c.kind === "wait") setQueued(typed);
      else if (c.kind === "folder") {
        await go(c.path);
        setName(save ? fileName(name) : "");
      } else if (c.kind === "missing") setError(`The file ${c.path} does not exist.`);
      else if (c.kind === "replace") setReplace(c.path);
      else props.onDone(c.path);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  useEffect(() => {
    if (!listing || queued === null) return;
    setQueued(null);
    void choose(queued);
  }, [listing, queued]);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    void choose(name);
  };
  const confirm = request.options.confirm ?? (save ? "Save" : "Open");
  const shown = listing?.entries.filter((e) => e.folder || matchesFilter(e.name, filter)) ?? [];

  return (
    <Dialog title={request.options.title} onClose={() => props.onDone(null)} testId="file-browser" width={720}>
      {replace ? (
        <div role="alertdialog" aria-label="Replace the file?" className="file-replace">
          <p>
            <strong>{fileName(replace)}</strong>: a file of that name exists — replace it?
          </p>
          <div className="dialog-foot dialog-foot-inline">
            <DialogButtons action="Replace" danger onCancel={() => setReplace(null)} onAction={() => props.onDone(replace)} />
          </div>
        </div>
      ) : (
        <form onSubmit={submit}>
          <div className="row file-location">
            <button type="button" className="btn" title="Up one folder" disabled={!listing?.parent} onClick={() => listing?.parent && void go(listing.parent)}>
              Up
            </button>
            <div className="grow">
              <Field
                label="Folder"
                value={location}
                onChange={setLocation}
                mono
                onKeyDown={(e) => {
                  if (e.key !== "Enter") return;
                  e.preventDefault();
                  void go(location);
                }}
              />
            </div>
          </div>
          <Notice tone="error" testId="file-browser-error">
            {error}
          </Notice>
          <ul className="file-list" aria-label="Files" data-testid="file-list">
            {shown.map((e) => (
              <li key={e.name}>
                <button
                  type="button"
                  className={`file-entry${!e.folder && e.name === name ? " selected" : ""}`}
                  onClick={() => (e.folder ? void go(joinPath(listing!.folder, e.name)) : setName(e.name))}
                  onDoubleClick={() => !e.folder && void choose(e.name)}
                >
                  <Icon name={e.folder ? "folder" : "file"} />
                  <span className="grow">{e.name}</span>
                </button>
              </li>
            ))}
            {listing && shown.length === 0 && <li className="muted file-empty">No folders or files of this kind here.</li>}
          </ul>
          <div className="row">
            <div className="grow">
              <Field label="File name" value={name} onChange={setName} id={NAME_ID} mono />
            </div>
            <Labelled label="Files of type">
              <select className="input" value={filterIndex} onChange={(e) => setFilterIndex(Number(e.target.value))}>
                {filters.map((f, i) => (
                  <option key={f.name} value={i}>
                    {filterLabel(f)}
                  </option>
                ))}
                <option value={filters.length}>All files (*)</option>
              </select>
            </Labelled>
          </div>
          <div className="dialog-foot dialog-foot-inline">
            <DialogButtons action={confirm} busy={busy || queued !== null} disabled={!name.trim()} onCancel={() => props.onDone(null)} />
          </div>
        </form>
      )}
    </Dialog>
  );
}

// Mounted once at the top of the page: answers the file service's requests.
export function FileBrowserHost() {
  const [request, setRequest] = useState<FileRequest | null>(null);
  useEffect(() => {
    setFileBrowserHost(setRequest);
    return () => setFileBrowserHost(null);
  }, []);
  if (!request) return null;
  return (
    <FileBrowser
      key={request.start + request.options.title}
      request={request}
      onDone={(path) => {
        setRequest(null);
        request.resolve(path);
      }}
    />
  );
}
