// The EPS arrives as two flat lists; the projects window shows it as one indented
// list in which each node is followed by its child nodes, then its projects.
import type { EpsNode, ProjectSummary } from "../generated/bindings";

export type TreeRow =
  { kind: "node"; node: EpsNode; depth: number; hasChildren: boolean; open: boolean } | { kind: "project"; project: ProjectSummary; depth: number };

// Keeping the list's order within each parent gives the siblings' order.
function childrenByParent(nodes: EpsNode[]): Map<number | null, EpsNode[]> {
  const map = new Map<number | null, EpsNode[]>();
  for (const n of nodes) map.set(n.parentId, [...(map.get(n.parentId) ?? []), n]);
  return map;
}

export function treeRows(nodes: EpsNode[], projects: ProjectSummary[], collapsed: ReadonlySet<number>): TreeRow[] {
  const kids = childrenByParent(nodes);
  const held = new Map<number, ProjectSummary[]>();
  for (const p of projects) held.set(p.epsNodeId, [...(held.get(p.epsNodeId) ?? []), p]);
  const rows: TreeRow[] = [];
  const seen = new Set<number>();
  const walk = (parent: number | null, depth: number) => {
    for (const node of kids.get(parent) ?? []) {
      // A broken parent link must not loop forever.
      if (seen.has(node.id)) continue;
      seen.add(node.id);
      const hasChildren = (kids.get(node.id)?.length ?? 0) + (held.get(node.id)?.length ?? 0) > 0;
      const open = !collapsed.has(node.id);
      rows.push({ kind: "node", node, depth, hasChildren, open });
      if (!open) continue;
      walk(node.id, depth + 1);
      for (const project of held.get(node.id) ?? []) rows.push({ kind: "project", project, depth: depth + 1 });
    }
  };
  walk(null, 0);
  return rows;
}

// The node and everything below it: the places a node cannot be moved to.
export function subtreeOf(nodes: EpsNode[], id: number): Set<number> {
  const kids = childrenByParent(nodes);
  const out = new Set<number>([id]);
  const stack = [id];
  while (stack.length) {
    for (const c of kids.get(stack.pop()!) ?? []) {
      if (!out.has(c.id)) {
        out.add(c.id);
        stack.push(c.id);
      }
    }
  }
  return out;
}

// "Enterprise / Region / Site" for choosing a node in a list.
export function nodePath(nodes: EpsNode[], id: number): string {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const names: string[] = [];
  let cur = byId.get(id);
  while (cur && names.length <= nodes.length) {
    names.unshift(cur.name);
    cur = cur.parentId === null ? undefined : byId.get(cur.parentId);
  }
  return names.join(" / ");
}

// Every node with its path, in tree order, for the node pickers.
export function nodeChoices(nodes: EpsNode[]): { id: number; label: string }[] {
  return treeRows(nodes, [], new Set())
    .filter((r): r is Extract<TreeRow, { kind: "node" }> => r.kind === "node")
    .map((r) => ({ id: r.node.id, label: nodePath(nodes, r.node.id) }));
}
