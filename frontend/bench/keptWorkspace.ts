// The made workspaces of the grid benchmarks: made once through the commands
// (minutes at 20,000 items), kept in the build folder and copied in by the
// next run. A change made while making one is sent again when the server
// closed its connection under it, unless the project moved on.
import { copyFileSync, existsSync, mkdirSync, rmSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { callOk, type Server } from "../e2e/harness";

export const ADMIN = { name: "Ada Admin", username: "admin", password: "correct horse 1" };

// Where a workspace named `name` is kept; change the name when what the
// benchmark makes changes.
export function keptPath(name: string): string {
  return resolve(dirname(fileURLToPath(import.meta.url)), "..", "..", process.env.BUILD_DIR ?? "build", "bench-data", `${name}.cvzdb`);
}

// The project `code` of the kept workspace, opened with the administrator
// signed in; 0 when there is none, `fresh` asks for a new one, or it does not
// open (an older schema), so the data are made again.
export async function openKept(server: Server, kept: string, code: string, fresh: boolean): Promise<number> {
  if (fresh || !existsSync(kept)) return 0;
  const path = server.workspacePath("Bench.cvzdb");
  copyFileSync(kept, path);
  if (!("ok" in (await server.call("open_workspace", { path })))) return 0;
  await callOk(server, "login", { username: ADMIN.username, password: ADMIN.password });
  const tree = await callOk<{ projects: { id: number; code: string }[] }>(server, "get_eps_tree");
  console.log(`reusing the workspace kept in ${kept}`);
  return tree.projects.find((p) => p.code === code)?.id ?? 0;
}

// The project BENCH of the kept workspace, or of one made by `make` and then
// kept; nobody is signed in on return.
export async function keptOrMade(server: Server, kept: string, fresh: boolean, make: () => Promise<number>): Promise<number> {
  const projectId = await openKept(server, kept, "BENCH", fresh);
  if (!projectId) return make();
  await callOk(server, "logout");
  return projectId;
}

// Closing the workspace at `path` folds its log into the file, which is then
// kept for the next run; the workspace is opened again.
export async function keep(server: Server, path: string, kept: string) {
  await callOk(server, "close_workspace");
  mkdirSync(dirname(kept), { recursive: true });
  rmSync(kept, { force: true });
  copyFileSync(path, kept);
  if (!("ok" in (await server.call("open_workspace", { path })))) throw new Error("the made workspace did not open again");
}

// The server may close a kept-alive connection just as the next call goes
// out; a call lost that way is sent again.
async function retried<T>(call: () => Promise<T>): Promise<T> {
  for (let tries = 0; ; tries++) {
    try {
      return await call();
    } catch (e) {
      if (tries >= 3) throw e;
    }
  }
}

// Runs a change at the project's version; a change whose answer was lost is
// sent again only while the project has not moved on (it went in otherwise,
// and its answer is then null).
export async function changed<T>(server: Server, projectId: number, run: (version: number) => Promise<T>): Promise<T | null> {
  const versionNow = () => retried(() => callOk<number>(server, "project_version_of", { projectId }));
  for (let tries = 0; ; tries++) {
    const version = await versionNow();
    try {
      return await run(version);
    } catch (e) {
      if ((await versionNow()) !== version) return null;
      if (tries >= 3) throw e;
    }
  }
}
