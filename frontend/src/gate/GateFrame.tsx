// The frame of every gate screen: the brand on the left, one task on the right.
import type { ReactNode } from "react";
import { loadAppInfo } from "../lib/statics";
import { useAsync } from "../lib/useAsync";

export function GateFrame(props: { children: ReactNode; footer?: ReactNode; wide?: boolean; testId: string }) {
  const info = useAsync(loadAppInfo);
  return (
    <div className="gate" data-testid={props.testId}>
      <aside className="gate-brand">
        <div className="gate-mark">
          <span className="gate-logo" aria-hidden="true">
            C
          </span>
          <span className="gate-name">Corvane</span>
        </div>
        <p className="gate-line">Quantity surveying and commercial cost control, from tender to final account.</p>
        <div className="gate-version">{info.value ? `Version ${info.value.version}` : " "}</div>
      </aside>
      <main className="gate-main">
        <div className={`gate-card${props.wide ? " gate-card-wide" : ""}`}>{props.children}</div>
        {props.footer && <div className="gate-foot">{props.footer}</div>}
      </main>
    </div>
  );
}
