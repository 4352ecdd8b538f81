import type { ReactNode } from "react";

export function Notice(props: { tone: "error" | "warn" | "info"; children: ReactNode; testId?: string }) {
  if (props.children === null || props.children === undefined || props.children === "") return null;
  return (
    <div className={`notice notice-${props.tone}`} role={props.tone === "error" ? "alert" : "status"} data-testid={props.testId}>
      {props.children}
    </div>
  );
}
