// The windows the session may see, grouped by stage in catalogue order.
import { memo, useMemo, type KeyboardEvent } from "react";
import type { ModuleDef, Session, StageDef } from "../generated/bindings";
import { Icon } from "../lib/ui/icons";

export const Navigator = memo(function Navigator(props: {
  stages: StageDef[];
  windows: ModuleDef[];
  session: Session;
  activeKey: string | null;
  onOpen: (key: string) => void;
  collapsed: number[];
  onCollapsed: (stages: number[]) => void;
}) {
  const collapsed = useMemo(() => new Set(props.collapsed), [props.collapsed]);
  const byStage = useMemo(() => {
    const map = new Map<number, ModuleDef[]>();
    for (const m of props.windows) map.set(m.stage, [...(map.get(m.stage) ?? []), m]);
    return map;
  }, [props.windows]);

  const toggle = (no: number) => {
    props.onCollapsed(collapsed.has(no) ? props.collapsed.filter((n) => n !== no) : [...props.collapsed, no]);
  };

  // Up and Down walk the stage heads and windows; Home and End jump.
  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    const all = [...e.currentTarget.querySelectorAll<HTMLButtonElement>(".nav-stage-head, .nav-item")];
    const i = all.indexOf(document.activeElement as HTMLButtonElement);
    let j = -1;
    if (e.key === "ArrowDown") j = Math.min(i + 1, all.length - 1);
    else if (e.key === "ArrowUp") j = Math.max(i - 1, 0);
    else if (e.key === "Home") j = 0;
    else if (e.key === "End") j = all.length - 1;
    if (j < 0) return;
    e.preventDefault();
    all[j]?.focus();
  };

  return (
    <nav className="nav" aria-label="Windows" onKeyDown={onKeyDown} data-testid="navigator">
      {props.stages.map((stage) => {
        const list = byStage.get(stage.no);
        if (!list?.length) return null;
        const open = !collapsed.has(stage.no);
        return (
          <section key={stage.no} className="nav-stage">
            <button type="button" className="nav-stage-head" aria-expanded={open} onClick={() => toggle(stage.no)}>
              <span className={`nav-chevron${open ? " is-open" : ""}`}>
                <Icon name="chevron" size={12} />
              </span>
              <span className="nav-stage-no">{stage.no}</span>
              <span className="nav-stage-title">{stage.title}</span>
              <span className="nav-count">{list.length}</span>
            </button>
            {open && (
              <ul className="nav-list">
                {list.map((m) => (
                  <li key={m.key}>
                    <button
                      type="button"
                      className={`nav-item${m.key === props.activeKey ? " is-active" : ""}`}
                      aria-current={m.key === props.activeKey ? "page" : undefined}
                      data-key={m.key}
                      title={`${m.title} (${m.alias})`}
                      onClick={() => props.onOpen(m.key)}
                    >
                      <span className="nav-item-title">{m.title}</span>
                      {props.session.modules[m.key] === "read" && <span className="nav-ro">read</span>}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </section>
        );
      })}
    </nav>
  );
});
