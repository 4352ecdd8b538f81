// Ctrl+K: type an alias or part of a title, or a word of what a menu entry
// opens, Enter opens the first match.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import type { ModuleDef, StageDef } from "../generated/bindings";
import { matchCommands, noMatchText, type CommandMatch, type CommandPlace, type WindowWords } from "../lib/commandLine";
import { Icon } from "../lib/ui/icons";

// `windows` are the user's own; `catalogue` is every window, to name one the
// user may not open.
export function CommandLine(props: {
  windows: ModuleDef[];
  catalogue: ModuleDef[];
  places: readonly CommandPlace[];
  words: WindowWords;
  stages: StageDef[];
  onOpen: (key: string, intent?: string) => void;
  // A shell action chosen (a place's `action`).
  onAction: (action: string) => void;
  focusSignal: number;
}) {
  const [query, setQuery] = useState("");
  const [focused, setFocused] = useState(false);
  const [hi, setHi] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const matches = useMemo(() => matchCommands(query, props.windows, props.places, props.words), [query, props.windows, props.places, props.words]);
  const stageTitle = useMemo(() => new Map(props.stages.map((s) => [s.no, s.title])), [props.stages]);

  useEffect(() => {
    if (props.focusSignal) {
      input.current?.focus();
      input.current?.select();
      // The line may already hold the focus without having seen it come (a
      // dialog gave it back while the page under it was still inert): the
      // list must show all the same.
      if (document.activeElement === input.current) setFocused(true);
    }
  }, [props.focusSignal]);
  useEffect(() => setHi(0), [query]);

  const choose = (m: CommandMatch | undefined) => {
    if (!m) return;
    setQuery("");
    input.current?.blur();
    if (m.module) props.onOpen(m.module.key, m.place?.intent);
    else if (m.place?.action) props.onAction(m.place.action);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setHi((h) => Math.min(h + 1, matches.length - 1));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setHi((h) => Math.max(h - 1, 0));
    } else if (e.key === "Enter") {
      e.preventDefault();
      choose(matches[hi]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      setQuery("");
      input.current?.blur();
    }
  };

  const showList = focused && query.trim() !== "";
  return (
    <div className={`cmdline${focused ? " is-focused" : ""}`}>
      <Icon name="search" size={14} />
      <input
        ref={input}
        className="cmdline-input"
        placeholder="Go to window — alias or title"
        aria-label="Command line"
        role="combobox"
        aria-expanded={showList}
        aria-controls="cmdline-results"
        aria-activedescendant={showList && matches[hi] ? matchId(matches[hi]) : undefined}
        value={query}
        spellCheck={false}
        onChange={(e) => setQuery(e.target.value)}
        onFocus={() => setFocused(true)}
        onBlur={() => setFocused(false)}
        onKeyDown={onKeyDown}
      />
      {!focused && <kbd className="cmdline-kbd">Ctrl K</kbd>}
      {showList && (
        <ul className="cmdline-results" id="cmdline-results" role="listbox" data-testid="command-results">
          {matches.length === 0 && <li className="cmdline-empty">{noMatchText(query, props.catalogue)}</li>}
          {matches.map((m, i) => (
            <li
              key={matchId(m)}
              id={matchId(m)}
              role="option"
              aria-selected={i === hi}
              className={`cmdline-item${i === hi ? " is-hi" : ""}`}
              onMouseDown={(e) => {
                e.preventDefault();
                choose(m);
              }}
              onMouseEnter={() => setHi(i)}
            >
              <span className="cmdline-title">{m.place ? `${m.place.label}${m.module ? "…" : ""}` : m.module?.title}</span>
              <span className="cmdline-stage">{m.module ? (m.place ? m.module.title : stageTitle.get(m.module.stage)) : "Corvane"}</span>
              <span className="cmdline-alias">{m.place || !m.module ? "" : m.module.alias}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function matchId(m: CommandMatch): string {
  if (!m.module) return `cmd-action-${m.place?.action ?? ""}`;
  return m.place ? `cmd-${m.module.key}-${m.place.intent ?? "open"}` : `cmd-${m.module.key}`;
}
