// The open projects as chips in the toolbar. Chips give way as more projects
// open: names shorten first (the full name shows on hover), and past what fits
// at a chip's narrowest the later projects wait in a menu, so the shell never
// grows past the window however many projects are open.
import { useLayoutEffect, useRef, useState } from "react";
import type { OpenProject } from "../lib/shellApi";
import { fitCount } from "../lib/ui/OverflowBar";
import { PopupMenu } from "../lib/ui/PopupMenu";
import { Icon } from "../lib/ui/icons";

// A chip is counted at this width when deciding how many fit; the "+n" button at the other.
const CHIP_NARROWEST = 120;
const MORE_WIDTH = 52;

const fullName = (p: OpenProject) => (p.name ? `${p.code} – ${p.name}` : p.code);

export function ProjectChips(props: { openProjects: OpenProject[]; onCloseProject: (id: number) => void; onActivateProject: (id: number) => void }) {
  const { openProjects } = props;
  const box = useRef<HTMLDivElement>(null);
  const moreButton = useRef<HTMLButtonElement>(null);
  const [count, setCount] = useState(openProjects.length);
  const [open, setOpen] = useState(false);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    // The first chip, the project the windows work on, always shows.
    const fit = () => setCount(Math.max(1, fitCount(Array<number>(openProjects.length).fill(CHIP_NARROWEST), MORE_WIDTH, el.getBoundingClientRect().width)));
    fit();
    const watch = new ResizeObserver(fit);
    watch.observe(el);
    return () => watch.disconnect();
  }, [openProjects.length]);

  const shown = openProjects.slice(0, count);
  const rest = openProjects.slice(count);
  return (
    <div className="tb-projects" aria-label="Open projects" data-testid="open-projects" ref={box}>
      {openProjects.length === 0 ? (
        <span className="tb-noproject">
          <Icon name="project" size={14} /> No project open
        </span>
      ) : (
        <div className="tb-chips">
          {shown.map((p, i) => (
            // The first is the project the windows work on; a click on another makes it so.
            <span key={p.id} className={i === 0 ? "chip is-active" : "chip"}>
              <button
                type="button"
                className="chip-main"
                aria-pressed={i === 0}
                title={i === 0 ? `${fullName(p)}: the project the windows work on` : `Work on ${fullName(p)}`}
                onClick={() => props.onActivateProject(p.id)}
              >
                <Icon name="project" size={13} />
                <span className="chip-code">{p.code}</span>
                <span className="chip-name">{p.name}</span>
              </button>
              <button type="button" className="chip-x" aria-label={`Close ${p.code}`} title={`Close ${p.code}`} onClick={() => props.onCloseProject(p.id)}>
                <Icon name="close" size={11} />
              </button>
            </span>
          ))}
        </div>
      )}
      {rest.length > 0 && (
        <span className="tb-more">
          <button
            ref={moreButton}
            type="button"
            className="chip tb-more-btn"
            aria-haspopup="menu"
            aria-expanded={open}
            aria-label={`${rest.length} more open ${rest.length === 1 ? "project" : "projects"}`}
            title={rest.map(fullName).join("\n")}
            onClick={() => setOpen((o) => !o)}
            onKeyDown={(e) => {
              if (e.key === "ArrowDown" && !open) {
                e.preventDefault();
                setOpen(true);
              }
            }}
          >
            +{rest.length}
            <span aria-hidden="true">▾</span>
          </button>
          {open && (
            <PopupMenu
              label="More open projects"
              items={rest.flatMap((p) => [
                { label: `Work on ${fullName(p)}`, action: () => props.onActivateProject(p.id) },
                { label: `Close ${p.code}`, action: () => props.onCloseProject(p.id) },
              ])}
              opener={moreButton}
              className="tb-more-pop"
              onClose={(byKey) => {
                setOpen(false);
                if (byKey) moreButton.current?.focus();
              }}
            />
          )}
        </span>
      )}
    </div>
  );
}
