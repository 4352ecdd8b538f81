import { describe, expect, it } from "vitest";
import type { Session, WorkspaceInfo, WorkspaceStatus } from "../generated/bindings";
import { gateStep, openingNotes } from "./gateStep";

const info = (hasUsers: boolean): WorkspaceInfo => ({
  path: "/w/Smoke.cvzdb",
  fileName: "Smoke.cvzdb",
  name: "My company",
  country: "",
  defaultCurrency: "SAR",
  schemaVersion: 16,
  hasUsers,
  recoveredFromUncleanShutdown: false,
  preMigrationBackup: null,
});
const status = (open: WorkspaceInfo | null): WorkspaceStatus => ({ open, recent: [], defaultPath: "/w/Smoke.cvzdb", error: null });
const session = (mustChangePassword: boolean): Session => ({
  userId: 1,
  username: "admin",
  name: "Admin",
  edition: "full",
  isAdmin: true,
  roles: ["admin"],
  mustChangePassword,
  modules: {},
});

describe("gateStep", () => {
  it.each([
    ["no workspace, even with a session", status(null), session(false), "workspace"],
    ["no users yet", status(info(false)), null, "firstAdmin"],
    ["users but nobody signed in", status(info(true)), null, "signIn"],
    ["a session that must change its password", status(info(true)), session(true), "changePassword"],
    ["a ready session", status(info(true)), session(false), "shell"],
  ] as const)("%s", (_name, s, sess, step) => {
    expect(gateStep(s, sess)).toBe(step);
  });
});

describe("openingNotes", () => {
  it("says nothing about an ordinary open and both things about an eventful one", () => {
    expect(openingNotes({ recoveredFromUncleanShutdown: false, preMigrationBackup: null })).toEqual([]);
    const notes = openingNotes({ recoveredFromUncleanShutdown: true, preMigrationBackup: "/w/Backups/x.cvzdb" });
    expect(notes).toHaveLength(2);
    expect(notes[1]).toContain("/w/Backups/x.cvzdb");
  });
});
