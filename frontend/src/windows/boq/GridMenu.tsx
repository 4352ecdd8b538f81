// The grid's right-click menu: the clipboard and the row commands, each with
// the key that does the same. Escape, a click elsewhere or a choice closes it.
import { useEffect, useRef } from "react";
import { MenuEntries } from "../../shell/MenuBar";
import type { MenuItem } from "../../shell/menus";

// An entry without an action is shown disabled.
export type GridMenuItem = MenuItem;

export function GridMenu(props: { x: number; y: number; items: GridMenuItem[]; onClose: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLButtonElement>(".menu-item:not(:disabled)")?.focus();
    const away = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) props.onClose();
    };
    window.addEventListener("mousedown", away);
    return () => window.removeEventListener("mousedown", away);
  }, []);
  const buttons = () => [...(box.current?.querySelectorAll<HTMLButtonElement>(".menu-item:not(:disabled)") ?? [])];
  return (
    <div
      ref={box}
      className="menu-pop grid-menu"
      role="menu"
      aria-label="Item"
      style={{ position: "fixed", left: props.x, top: props.y, borderRadius: 6 }}
      onKeyDown={(e) => {
        e.stopPropagation();
        const list = buttons();
        const at = list.indexOf(document.activeElement as HTMLButtonElement);
        if (e.key === "Escape") props.onClose();
        else if (e.key === "ArrowDown") list[(at + 1) % list.length]?.focus();
        else if (e.key === "ArrowUp") list[(at - 1 + list.length) % list.length]?.focus();
        else return;
        e.preventDefault();
      }}
    >
      <MenuEntries items={props.items.map((item) => ({ ...item, disabled: !item.separator && !item.action }))} onChosen={props.onClose} />
    </div>
  );
}
