// A menu's entries and a menu that pops up over a window (a right-click menu,
// a toolbar's "More"): the first entry takes the focus, arrow keys move,
// Enter chooses, Escape or a click elsewhere closes it.
import { useEffect, useRef, type CSSProperties, type RefObject } from "react";

export interface MenuItem {
  label: string;
  shortcut?: string;
  action?: () => void;
  disabled?: boolean;
  checked?: boolean;
  separator?: boolean;
}

export const SEPARATOR: MenuItem = { label: "", separator: true };

// The entries of an open menu; `onChosen` closes it before the action runs.
// An entry without an action is shown disabled.
export function MenuEntries(props: { items: MenuItem[]; onChosen: () => void }) {
  return (
    <>
      {props.items.map((item, j) =>
        item.separator ? (
          <div key={`sep${j}`} className="menu-sep" role="separator" />
        ) : (
          <button
            key={item.label}
            type="button"
            role={item.checked === undefined ? "menuitem" : "menuitemcheckbox"}
            aria-checked={item.checked}
            className="menu-item"
            disabled={item.disabled || !item.action}
            onMouseEnter={(e) => e.currentTarget.focus()}
            onClick={() => {
              props.onChosen();
              item.action?.();
            }}
          >
            <span className="menu-check">{item.checked ? "✓" : ""}</span>
            <span className="menu-label">{item.label}</span>
            {item.shortcut && <span className="menu-key">{item.shortcut}</span>}
          </button>
        ),
      )}
    </>
  );
}

// `onClose(byKey)`: by a key or a choice (the opener may take the focus back),
// or by a click elsewhere (the focus goes where the user clicked). A click on
// `opener` is left to the opener, which toggles the menu itself.
export function PopupMenu(props: {
  label: string;
  items: MenuItem[];
  onClose: (byKey: boolean) => void;
  opener?: RefObject<HTMLElement | null>;
  className?: string;
  style?: CSSProperties;
}) {
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(props.onClose);
  close.current = props.onClose;
  const opener = useRef<HTMLElement | null>(null);
  opener.current = props.opener?.current ?? null;
  useEffect(() => {
    box.current?.querySelector<HTMLButtonElement>(".menu-item:not(:disabled)")?.focus();
    const away = (e: MouseEvent) => {
      const t = e.target as Node;
      if (!box.current?.contains(t) && !opener.current?.contains(t)) close.current(false);
    };
    window.addEventListener("mousedown", away);
    return () => window.removeEventListener("mousedown", away);
  }, []);
  const buttons = () => [...(box.current?.querySelectorAll<HTMLButtonElement>(".menu-item:not(:disabled)") ?? [])];
  return (
    <div
      ref={box}
      className={`menu-pop${props.className ? ` ${props.className}` : ""}`}
      role="menu"
      aria-label={props.label}
      style={props.style}
      onKeyDown={(e) => {
        e.stopPropagation();
        const list = buttons();
        const at = list.indexOf(document.activeElement as HTMLButtonElement);
        if (e.key === "Escape" || e.key === "Tab") props.onClose(true);
        else if (e.key === "ArrowDown") list[(at + 1) % list.length]?.focus();
        else if (e.key === "ArrowUp") list[(at - 1 + list.length) % list.length]?.focus();
        else if (e.key === "Home") list[0]?.focus();
        else if (e.key === "End") list.at(-1)?.focus();
        else return;
        e.preventDefault();
      }}
    >
      <MenuEntries items={props.items} onChosen={() => props.onClose(true)} />
    </div>
  );
}
