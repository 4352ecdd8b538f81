import { describe, expect, it } from "vitest";
import type { RoleRow, UserRow } from "../../generated/bindings";
import { newUserForm, roleNames, toggleRole, userFormOf, userInputOf } from "./userForm";

const roles = [
  { id: 1, key: "admin", name: "Administrator (all modules)", modules: {} },
  { id: 2, key: "estimator", name: "Estimator (pre-contract)", modules: {} },
  { id: 7, key: "site", name: "Site engineer (progress only)", modules: {} },
] as RoleRow[];

describe("user form", () => {
  it("sends a blank e-mail address as none and keeps any other text as typed", () => {
    expect(userInputOf({ ...newUserForm(), email: "  " }).email).toBeNull();
    expect(userInputOf({ ...newUserForm(), email: " a@b.c " }).email).toBe(" a@b.c ");
  });

  it("starts an edit from the stored user without a password", () => {
    const u: UserRow = {
      id: 3,
      name: "Sam",
      username: "sam",
      email: null,
      edition: "viewer",
      active: false,
      mustChangePassword: true,
      roles: ["site"],
      lastLoginAt: null,
    };
    expect(userFormOf(u)).toEqual({ name: "Sam", username: "sam", email: "", edition: "viewer", active: false, roles: ["site"], tempPassword: "" });
  });

  it("keeps ticked profiles in the workspace's order", () => {
    let chosen = toggleRole([], "site", true, roles);
    chosen = toggleRole(chosen, "admin", true, roles);
    expect(chosen).toEqual(["admin", "site"]);
    expect(toggleRole(chosen, "admin", false, roles)).toEqual(["site"]);
    expect(toggleRole(["ghost"], "estimator", true, roles)).toEqual(["estimator", "ghost"]);
  });

  it("names profiles in the workspace's order", () => {
    expect(roleNames(["site", "admin", "ghost"], roles)).toBe("Administrator (all modules), Site engineer (progress only), ghost");
  });
});
