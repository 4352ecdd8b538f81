// A modal dialog. It takes the focus when it opens (its first field, or the
// box itself while its content is still on its way) and keeps Tab inside it;
// Escape closes it wherever the focus was inside it, even after the focused
// element went away (a row deleted, a button disabled); on closing, the focus
// goes back where the user was working. Dialogs opened over one another answer
// from the top one down.
import { useLayoutEffect, useRef, type ReactNode } from "react";

// The boxes of the dialogs open, the top one last. A dialog of a window out
// of sight stays open with it, outside the page, and answers nothing.
const open: HTMLElement[] = [];

function topInPage(): HTMLElement | undefined {
  return open.filter((box) => box.isConnected).at(-1);
}

const FOCUSABLE = "a[href], button, input, select, textarea, [tabindex]";

// The elements Tab stops at inside a box, in order.
function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.tabIndex >= 0 && !el.matches(":disabled") && el.getClientRects().length > 0);
}

// Where Tab goes from stop `at` of `count` (-1: the focus is on none of them):
// round from the last to the first and back, into the box from outside it;
// null leaves the step to the browser.
export function nextStop(count: number, at: number, back: boolean): number | null {
  if (count === 0) return null;
  if (at < 0) return back ? count - 1 : 0;
  if (!back && at === count - 1) return 0;
  if (back && at === 0) return count - 1;
  return null;
}

// Where the user last worked inside a window, outside any dialog and other
// than a menu or a toolbar's button: where the focus goes back to when the
// element that opened a dialog is gone, or was only the way to it.
let lastWork: HTMLElement | null = null;
// The element last focused outside every dialog: where a dialog was opened
// from when a field of its own took the focus as it mounted (autoFocus)
// before the dialog could note it.
let lastOutside: Element | null = null;
let watching = false;

function isWayIn(el: Element): boolean {
  return !!el.closest("[role=menu], [role=menubar]") || (el instanceof HTMLButtonElement && !!el.closest("[role=toolbar]"));
}

function watchWork(): void {
  if (watching) return;
  watching = true;
  document.addEventListener("focusin", (e) => {
    const el = e.target;
    if (!(el instanceof HTMLElement) || el.closest(".dialog-backdrop")) return;
    lastOutside = el;
    if (el.closest(".shell-window") && !isWayIn(el)) lastWork = el;
  });
}
// Watched from the start, so the element a first dialog is opened from is known.
if (typeof document !== "undefined") watchWork();

function usable(el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && el !== document.body && el.isConnected && !el.matches(":disabled");
}

function focusInto(box: HTMLElement): void {
  (tabStops(box)[0] ?? box).focus();
}

// The focus after something that covered the page went away (the lock
// screen): back where it was when that was inside the top dialog open, else
// into that dialog; with none open, as after a dialog closed.
export function focusAfterCover(before: Element | null): void {
  // Once the commit that took the cover away is done, and what lay under it is no longer inert.
  queueMicrotask(() => giveBack(before));
}

// The focus after a dialog closed: into the dialog still open under it, else
// back to the element it was opened from unless that was only the way to
// it, else where the user last worked.
function giveBack(before: Element | null): void {
  const under = topInPage();
  if (under) {
    if (usable(before) && under.contains(before)) before.focus();
    else focusInto(under);
  } else if (usable(before) && !isWayIn(before)) before.focus();
  else if (usable(lastWork)) lastWork.focus();
  else if (usable(before)) before.focus();
}

export function Dialog(props: { title: string; onClose: () => void; children: ReactNode; footer?: ReactNode; width?: number; testId?: string }) {
  const box = useRef<HTMLDivElement>(null);
  const onClose = useRef(props.onClose);
  onClose.current = props.onClose;

  useLayoutEffect(() => {
    const el = box.current!;
    watchWork();
    const before = el.contains(document.activeElement) ? lastOutside : document.activeElement;
    open.push(el);
    // A field that took the focus of itself keeps it.
    if (!el.contains(document.activeElement)) focusInto(el);

    // Keys the dialog answers while the focus is inside it or on nothing:
    // Tab always, Escape when the focus has left every element (gone with a
    // removed row). Escape inside the box is answered by the box, after a
    // field's own use of it.
    const onKey = (e: KeyboardEvent) => {
      if (topInPage() !== el || e.defaultPrevented || el.closest("[inert]")) return;
      const at = document.activeElement;
      // The focus somewhere of its own (the lock screen, the command line) is left alone.
      if (at !== null && at !== document.body && !el.contains(at)) return;
      if (e.key === "Escape") {
        e.preventDefault();
        onClose.current();
      } else if (e.key === "Tab" && !e.ctrlKey && !e.altKey && !e.metaKey) {
        const stops = tabStops(el);
        const next = nextStop(stops.length, stops.indexOf(at as HTMLElement), e.shiftKey);
        if (next === null && stops.length > 0) return;
        e.preventDefault();
        (next === null ? el : stops[next]).focus();
      }
    };
    // The focus dropped to the page (its element removed or disabled) comes back to the box.
    const onFocusOut = (e: FocusEvent) => {
      if (e.relatedTarget) return;
      requestAnimationFrame(() => {
        const at = document.activeElement;
        if (el.isConnected && (at === null || at === document.body)) el.focus();
      });
    };
    document.addEventListener("keydown", onKey);
    el.addEventListener("focusout", onFocusOut);
    return () => {
      document.removeEventListener("keydown", onKey);
      el.removeEventListener("focusout", onFocusOut);
      open.splice(open.indexOf(el), 1);
      // Closed out of sight, with its window: the focus is the shown window's.
      if (el.isConnected) giveBack(before);
    };
  }, []);

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) props.onClose();
      }}
    >
      <div
        ref={box}
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        data-testid={props.testId}
        tabIndex={-1}
        style={props.width ? { width: `min(${props.width}px, calc(100vw - 32px))` } : undefined}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            props.onClose();
          }
        }}
      >
        <div className="dialog-head">{props.title}</div>
        <div className="dialog-body">{props.children}</div>
        {props.footer && <div className="dialog-foot">{props.footer}</div>}
      </div>
    </div>
  );
}
