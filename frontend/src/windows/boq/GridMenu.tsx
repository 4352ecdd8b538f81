// The grid's right-click menu: the clipboard and the row commands, each with
// the key that does the same.
import { PopupMenu, type MenuItem } from "../../lib/ui/PopupMenu";

export type GridMenuItem = MenuItem;

export function GridMenu(props: { x: number; y: number; items: GridMenuItem[]; onClose: () => void }) {
  return (
    <PopupMenu
      label="Item"
      className="grid-menu"
      items={props.items}
      onClose={props.onClose}
      style={{ position: "fixed", left: props.x, top: props.y, borderRadius: 6 }}
    />
  );
}
