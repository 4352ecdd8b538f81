// Holds the direction of the front end's folders (frontend/src), as
// check-layers.sh does for the back end's layers:
//   - a window's folder (windows/<area>/) imports its own files, lib/ (the
//     window kit and the shell's API) and generated/ only: never another
//     window's folder, the shell, the gate or the files beside it;
//   - no two folders import each other, directly or around a loop.
// The folders are lib/, gate/, shell/, generated/, each windows/<area>/ and
// the files at the root of windows/; each file at the root of src/ (the entry
// point, the transport) stands alone. generated/ is written by the build on
// top of src/invoke.ts, so its own imports are not held to these rules.
// Prints every import that breaks a rule and exits 1 when there is one.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const FRONTEND = resolve(dirname(fileURLToPath(import.meta.url)), "..", "frontend");
const SRC = join(FRONTEND, "src");
const ts = createRequire(join(FRONTEND, "package.json"))("typescript");

const SOURCE = /\.(tsx?|css)$/;
const RESOLVED = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(join(dir, e.name)) : SOURCE.test(e.name) ? [join(dir, e.name)] : [],
  );
}

const isFile = (path) => {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
};

// A path inside src/, with forward slashes.
const inSrc = (path) => relative(SRC, path).split(sep).join("/");

// The folder a file of src/ belongs to, as the rules above count them.
function folderOf(path) {
  const parts = path.split("/");
  if (parts.length === 1) return path;
  if (parts[0] !== "windows") return `${parts[0]}/`;
  return parts.length === 2 ? "windows/" : `windows/${parts[1]}/`;
}

const isArea = (folder) => folder.startsWith("windows/") && folder !== "windows/";
const WINDOW_MAY_IMPORT = new Set(["lib/", "generated/"]);

// Every relative import of every file: where it is written and what it names.
const imports = [];
for (const file of filesUnder(SRC)) {
  const text = readFileSync(file, "utf8");
  const from = inSrc(file);
  if (from.startsWith("generated/")) continue;
  for (const ref of ts.preProcessFile(text, true, true).importedFiles) {
    if (!ref.fileName.startsWith(".")) continue;
    const base = resolve(dirname(file), ref.fileName);
    const target = RESOLVED.map((ext) => base + ext).find(isFile) ?? base;
    const line = text.slice(0, ref.pos).split("\n").length;
    imports.push({ from, line, to: inSrc(target) });
  }
}

let failed = false;
const refuse = (text) => {
  console.error(text);
  failed = true;
};

for (const i of imports) {
  const a = folderOf(i.from);
  const b = folderOf(i.to);
  if (!isArea(a) || a === b || WINDOW_MAY_IMPORT.has(b)) continue;
  refuse(
    isArea(b)
      ? `frontend/src/${i.from}:${i.line}: imports ${i.to}: a window never imports another window's folder (${b}); shared pieces belong in lib/`
      : `frontend/src/${i.from}:${i.line}: imports ${i.to}: a window imports lib/ and generated/ only`,
  );
}

// Folders and, for each pair that imports, the first import that does.
const edges = new Map();
for (const i of imports) {
  const a = folderOf(i.from);
  const b = folderOf(i.to);
  if (a === b) continue;
  if (!edges.has(a)) edges.set(a, new Map());
  if (!edges.get(a).has(b)) edges.get(a).set(b, i);
}
const next = (folder) => [...(edges.get(folder)?.keys() ?? [])].sort();

// The folders that reach each other, each group once (Tarjan's algorithm).
function circles() {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const held = new Set();
  const groups = [];
  const visit = (f) => {
    index.set(f, index.size);
    low.set(f, index.get(f));
    stack.push(f);
    held.add(f);
    for (const to of next(f)) {
      if (!index.has(to)) {
        visit(to);
        low.set(f, Math.min(low.get(f), low.get(to)));
      } else if (held.has(to)) low.set(f, Math.min(low.get(f), index.get(to)));
    }
    if (low.get(f) !== index.get(f)) return;
    const group = [];
    for (let g = null; g !== f;) {
      g = stack.pop();
      held.delete(g);
      group.push(g);
    }
    if (group.length > 1) groups.push(group.sort());
  };
  for (const f of [...edges.keys()].sort()) if (!index.has(f)) visit(f);
  return groups;
}

// The shortest way from `start` back to itself inside a group of folders.
function circleFrom(start, group) {
  const before = new Map([[start, null]]);
  const queue = [start];
  while (queue.length) {
    const at = queue.shift();
    for (const to of next(at).filter((f) => group.has(f))) {
      if (to === start) {
        const path = [at];
        for (let p = before.get(at); p !== null; p = before.get(p)) path.unshift(p);
        return path;
      }
      if (!before.has(to)) {
        before.set(to, at);
        queue.push(to);
      }
    }
  }
  return [];
}

// Each group is named by its shortest circle, which holds the import to undo.
for (const group of circles()) {
  const members = new Set(group);
  const circle = group.map((f) => circleFrom(f, members)).reduce((a, b) => (b.length < a.length ? b : a));
  const lines = circle.map((f, k) => {
    const i = edges.get(f).get(circle[(k + 1) % circle.length]);
    return `  frontend/src/${i.from}:${i.line}: imports ${i.to}`;
  });
  const more = group.length > circle.length ? ` (${group.length} folders are caught in it)` : "";
  refuse(`frontend/src: folders import each other in a circle: ${[...circle, circle[0]].join(" → ")}${more}\n${lines.join("\n")}`);
}

process.exit(failed ? 1 : 0);
