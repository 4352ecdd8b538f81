import { describe, expect, it } from "vitest";
import type { EpsNode, ProjectSummary } from "../generated/bindings";
import { nodeChoices, nodePath, subtreeOf, treeRows } from "./epsTree";

const node = (id: number, parentId: number | null, name: string, sort = 0): EpsNode => ({ id, parentId, name, sort });
const project = (id: number, epsNodeId: number, code: string) => ({ id, epsNodeId, code, name: code, version: 1 }) as ProjectSummary;

// The back end orders by sort then name over the whole list, so children can
// come before their parents and siblings interleave with other levels.
const nodes = [node(1, null, "Enterprise"), node(3, 2, "Site A"), node(2, 1, "Region"), node(4, 1, "Yard", 1), node(5, null, "Other", 1)];

const label = (r: ReturnType<typeof treeRows>[number]) => `${"  ".repeat(r.depth)}${r.kind === "node" ? r.node.name : `[${r.project.code}]`}`;

describe("treeRows", () => {
  it("nests children under parents in list order, projects after child nodes", () => {
    const rows = treeRows(nodes, [project(10, 1, "P-1"), project(11, 3, "P-2")], new Set());
    expect(rows.map(label)).toEqual(["Enterprise", "  Region", "    Site A", "      [P-2]", "  Yard", "  [P-1]", "Other"]);
    expect(rows.filter((r) => r.kind === "node" && !r.hasChildren).map((r) => r.kind === "node" && r.node.name)).toEqual(["Yard", "Other"]);
  });

  it("hides what lies below a collapsed node", () => {
    const rows = treeRows(nodes, [project(10, 2, "P-1")], new Set([2]));
    expect(rows.map(label)).toEqual(["Enterprise", "  Region", "  Yard", "Other"]);
    expect(rows[1]).toMatchObject({ open: false, hasChildren: true });
  });

  it("survives a parent link that loops", () => {
    expect(treeRows([node(1, 2, "A"), node(2, 1, "B"), node(3, null, "Top")], [], new Set()).map(label)).toEqual(["Top"]);
  });
});

describe("node helpers", () => {
  it("finds a node's subtree", () => {
    expect([...subtreeOf(nodes, 2)].sort()).toEqual([2, 3]);
    expect([...subtreeOf(nodes, 1)].sort()).toEqual([1, 2, 3, 4]);
    expect([...subtreeOf(nodes, 5)]).toEqual([5]);
  });

  it("names nodes by their path, in tree order", () => {
    expect(nodePath(nodes, 3)).toBe("Enterprise / Region / Site A");
    expect(nodeChoices(nodes).map((c) => c.label)).toEqual(["Enterprise", "Enterprise / Region", "Enterprise / Region / Site A", "Enterprise / Yard", "Other"]);
  });
});
