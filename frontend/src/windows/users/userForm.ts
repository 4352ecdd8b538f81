// The user dialog's fields and the record the back end takes from them.
import type { RoleRow, UserInput, UserRow, Edition } from "../../generated/bindings";

export interface UserForm {
  name: string;
  username: string;
  email: string;
  edition: Edition;
  active: boolean;
  roles: string[];
  tempPassword: string;
}

export function newUserForm(): UserForm {
  return { name: "", username: "", email: "", edition: "full", active: true, roles: [], tempPassword: "" };
}

export function userFormOf(u: UserRow): UserForm {
  return { name: u.name, username: u.username, email: u.email ?? "", edition: u.edition, active: u.active, roles: [...u.roles], tempPassword: "" };
}

// A blank e-mail address means none.
export function userInputOf(f: UserForm): UserInput {
  return { name: f.name, username: f.username, email: f.email.trim() === "" ? null : f.email, edition: f.edition, active: f.active, roles: f.roles };
}

// Ticking a profile keeps the profiles in the order the workspace lists them.
export function toggleRole(chosen: readonly string[], key: string, on: boolean, roles: readonly RoleRow[]): string[] {
  const set = new Set(chosen);
  if (on) set.add(key);
  else set.delete(key);
  const known = roles.map((r) => r.key).filter((k) => set.has(k));
  return [...known, ...[...set].filter((k) => !known.includes(k))];
}

// Profile names for a user's keys; a key without a profile shows as itself.
export function roleNames(keys: readonly string[], roles: readonly RoleRow[]): string {
  const order = new Map(roles.map((r, i) => [r.key, i]));
  return [...keys]
    .sort((a, b) => (order.get(a) ?? 99) - (order.get(b) ?? 99))
    .map((k) => roles.find((r) => r.key === k)?.name ?? k)
    .join(", ");
}
