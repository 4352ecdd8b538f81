// A toolbar's actions in one row: those that fit are buttons, the rest wait in
// a "More" menu (Enter or ↓ opens it, arrows move, Enter chooses, Escape
// closes). Widths are measured from a hidden copy of every button, so the
// split follows the labels, the font and the window's width.
import { useLayoutEffect, useRef, useState } from "react";
import { PopupMenu, type MenuItem } from "./PopupMenu";
import "./overflowBar.css";

const GAP = 6;

// An action of the row; its tone marks the window's main action or a danger.
export interface BarItem extends MenuItem {
  tone?: "primary" | "danger";
}

// How many leading entries fit in `room`, leaving space for the "More" button
// unless every entry fits.
export function fitCount(widths: number[], more: number, room: number, gap = GAP): number {
  const all = widths.reduce((sum, w) => sum + w, 0) + gap * Math.max(0, widths.length - 1);
  if (all <= room) return widths.length;
  let used = more;
  let n = 0;
  for (const w of widths) {
    if (used + gap + w > room) break;
    used += gap + w;
    n++;
  }
  return n;
}

// The entries shown as buttons and those in the menu, with no separator left
// at the end of the row or at the top of the menu.
export function splitAt<T extends MenuItem>(items: T[], n: number): { shown: T[]; rest: T[] } {
  const shown = items.slice(0, n);
  while (shown.at(-1)?.separator) shown.pop();
  const rest = items.slice(n);
  while (rest[0]?.separator) rest.shift();
  return { shown, rest };
}

function Entry(props: { item: BarItem }) {
  const { item } = props;
  if (item.separator) return <span className="ob-sep" />;
  return (
    <button
      type="button"
      className={item.tone ? `btn btn-${item.tone} ob-btn` : "btn ob-btn"}
      disabled={item.disabled || !item.action}
      title={item.shortcut}
      onClick={item.action}
    >
      {item.label}
    </button>
  );
}

// `className` "ob-end" keeps the buttons at the row's end.
export function OverflowBar(props: { items: BarItem[]; moreLabel?: string; className?: string }) {
  const { items } = props;
  const moreLabel = props.moreLabel ?? "More";
  const box = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const moreButton = useRef<HTMLButtonElement>(null);
  const [count, setCount] = useState(items.length);
  const [open, setOpen] = useState(false);

  // Measured again only when the labels change; a resize reuses the widths.
  const labels = items.map((i) => (i.separator ? "|" : i.label)).join("\n");
  useLayoutEffect(() => {
    const el = box.current;
    const copy = measure.current;
    if (!el || !copy) return;
    const parts = [...copy.children].map((c) => c.getBoundingClientRect().width);
    const more = parts.pop() ?? 0;
    const fit = () => setCount(fitCount(parts, more, el.getBoundingClientRect().width - 1));
    fit();
    const watch = new ResizeObserver(fit);
    watch.observe(el);
    return () => watch.disconnect();
  }, [labels]);

  const { shown, rest } = splitAt(items, count);
  return (
    <div className={props.className ? `ob ${props.className}` : "ob"} ref={box}>
      {shown.map((item, i) => (
        <Entry key={item.separator ? `sep${i}` : item.label} item={item} />
      ))}
      {rest.length > 0 && (
        <span className="ob-more">
          <button
            ref={moreButton}
            type="button"
            className="btn ob-btn"
            aria-haspopup="menu"
            aria-expanded={open}
            onClick={() => setOpen((o) => !o)}
            onKeyDown={(e) => {
              if (e.key === "ArrowDown" && !open) {
                e.preventDefault();
                setOpen(true);
              }
            }}
          >
            {moreLabel}
            <span aria-hidden="true">▾</span>
          </button>
          {open && (
            <PopupMenu
              label={moreLabel}
              items={rest}
              opener={moreButton}
              className="ob-pop"
              onClose={(byKey) => {
                setOpen(false);
                if (byKey) moreButton.current?.focus();
              }}
            />
          )}
        </span>
      )}
      <div className="ob-measure" ref={measure} aria-hidden="true">
        {items.map((item, i) => (
          <Entry key={item.separator ? `sep${i}` : item.label} item={item} />
        ))}
        <button type="button" className="btn ob-btn" tabIndex={-1}>
          {moreLabel}
          <span>▾</span>
        </button>
      </div>
    </div>
  );
}
