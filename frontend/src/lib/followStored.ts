// A form over stored values that are read again while the user types (a save
// elsewhere in the window, a visit to another window): each field the user has
// not touched follows the newly stored value, and each one typed over keeps
// what was typed.
export interface Typed<T> {
  // What the fields show.
  typed: T;
  // The stored values the fields were last filled from.
  base: T;
}

export function typedFrom<T>(stored: T): Typed<T> {
  return { typed: stored, base: stored };
}

export function followStored<T extends object>(form: Typed<T>, stored: T): Typed<T> {
  const typed = { ...stored };
  for (const key of Object.keys(stored) as (keyof T)[]) if (form.typed[key] !== form.base[key]) typed[key] = form.typed[key];
  return { typed, base: stored };
}

// Whether any field differs from what is stored.
export function differsFrom<T extends object>(typed: T, stored: T): boolean {
  return (Object.keys(stored) as (keyof T)[]).some((key) => typed[key] !== stored[key]);
}
