// Help → Check Excel export: runs the export self-check job, which writes a
// sample workbook and reads it back, and says whether the file is valid or
// lists what is wrong with it, one problem a line.
import { startExportSelfCheck } from "../generated/bindings";
import { errorMessage } from "../lib/errors";
import { jobBoard, type JobProgress } from "../lib/jobs";
import { Dialog } from "../lib/ui/Dialog";

export const WORKBOOK_VALID = "Workbook is valid";

export type ExportCheckOutcome =
  | { kind: "valid" }
  | { kind: "problems"; problems: string[] }
  // The user stopped it: nothing to say.
  | { kind: "cancelled" }
  // The job could not be started.
  | { kind: "message"; text: string };

// The job joins its problems with "; "; a failure without a text still says so.
export function exportCheckOutcome(end: JobProgress): ExportCheckOutcome {
  if (end.status === "done") return { kind: "valid" };
  if (end.status === "cancelled") return { kind: "cancelled" };
  const problems = (end.error ?? "")
    .split("; ")
    .map((p) => p.trim())
    .filter((p) => p !== "");
  return { kind: "problems", problems: problems.length ? problems : ["The export check failed."] };
}

export async function runExportCheck(): Promise<ExportCheckOutcome> {
  try {
    const jobId = await startExportSelfCheck();
    return exportCheckOutcome(await jobBoard.waitFor(jobId));
  } catch (e) {
    return { kind: "message", text: errorMessage(e) };
  }
}

export function ExportCheckProblems(props: { problems: string[]; onClose: () => void }) {
  return (
    <Dialog
      title="Excel export check"
      onClose={props.onClose}
      testId="export-check-problems"
      width={640}
      footer={
        <button type="button" className="btn btn-primary" onClick={props.onClose}>
          Close
        </button>
      }
    >
      <p>The sample workbook is not valid:</p>
      <ul className="export-check-problems">
        {props.problems.map((p, i) => (
          <li key={i}>{p}</li>
        ))}
      </ul>
    </Dialog>
  );
}
