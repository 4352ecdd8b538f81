// The menu bar: click or F10 to enter, arrows to move, Enter to choose,
// Escape to leave.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { MenuEntries } from "../lib/ui/PopupMenu";
import type { Menu } from "./menus";

export function MenuBar(props: { menus: Menu[]; focusSignal: number }) {
  const [open, setOpen] = useState<number | null>(null);
  const bar = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (open === null) return;
    const close = (e: MouseEvent) => {
      if (!bar.current?.contains(e.target as Node)) setOpen(null);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);

  // F10 from the shell: the first menu takes the focus.
  useEffect(() => {
    if (props.focusSignal) bar.current?.querySelector<HTMLButtonElement>(".menu-top")?.focus();
  }, [props.focusSignal]);

  const tops = () => [...(bar.current?.querySelectorAll<HTMLButtonElement>(".menu-top") ?? [])];
  const items = () => [...(bar.current?.querySelectorAll<HTMLButtonElement>(".menu-item:not(:disabled)") ?? [])];

  const openAt = (i: number, focusFirst: boolean) => {
    const n = props.menus.length;
    const k = ((i % n) + n) % n;
    setOpen(k);
    tops()[k]?.focus();
    if (focusFirst) requestAnimationFrame(() => items()[0]?.focus());
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const topIndex = tops().indexOf(document.activeElement as HTMLButtonElement);
    const list = items();
    const itemIndex = list.indexOf(document.activeElement as HTMLButtonElement);
    const current = open ?? (topIndex >= 0 ? topIndex : 0);
    switch (e.key) {
      case "ArrowRight":
        e.preventDefault();
        openAt(current + 1, open !== null);
        break;
      case "ArrowLeft":
        e.preventDefault();
        openAt(current - 1, open !== null);
        break;
      case "ArrowDown":
        e.preventDefault();
        if (open === null || itemIndex < 0) openAt(current, true);
        else list[(itemIndex + 1) % list.length]?.focus();
        break;
      case "ArrowUp":
        e.preventDefault();
        if (itemIndex > 0) list[itemIndex - 1].focus();
        else if (open !== null) list[list.length - 1]?.focus();
        break;
      case "Escape":
        if (open !== null) {
          e.preventDefault();
          e.stopPropagation();
          setOpen(null);
          tops()[current]?.focus();
        } else (document.activeElement as HTMLElement | null)?.blur();
        break;
    }
  };

  return (
    <div className="menubar" role="menubar" ref={bar} onKeyDown={onKeyDown}>
      {props.menus.map((m, i) => (
        <div key={m.label} className="menu">
          <button
            type="button"
            className={`menu-top${open === i ? " is-open" : ""}`}
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={open === i}
            onClick={() => setOpen(open === i ? null : i)}
            onMouseEnter={() => open !== null && open !== i && setOpen(i)}
          >
            {m.label}
          </button>
          {open === i && (
            <div className="menu-pop" role="menu" aria-label={m.label}>
              <MenuEntries items={m.items} onChosen={() => setOpen(null)} />
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
