// Answers asked for "as rows" carry each non-empty list of records as
// {"~k": [keys], "~r": [[values in key order], ...]}, and any other object key
// that starts with "~" with one more "~" in front (so no object of the answer's
// own reads as such a list). This turns such an answer back into exactly the
// objects the plain answer would have parsed to, in place where it can.
import { ROW_MAKERS } from "./generated/bindings";

const TILDE = 126;

type Json = unknown;
type Obj = Record<string, Json>;

export function expandRows(value: Json, makers: ReadonlyMap<string, Maker> = ROW_MAKERS): Json {
  if (typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const x: Json = value[i];
      if (typeof x === "object" && x !== null) value[i] = expandRows(x, makers);
    }
    return value;
  }
  const obj = value as Obj;
  const keys = obj["~k"] as string[] | undefined;
  if (keys !== undefined) return recordsOf(keys, obj["~r"] as Json[][], makers);
  let escaped = false;
  for (const k in obj) {
    if (k.charCodeAt(0) === TILDE) escaped = true;
    const x = obj[k];
    if (typeof x === "object" && x !== null) obj[k] = expandRows(x, makers);
  }
  return escaped ? unescaped(obj) : obj;
}

type Maker = (row: Json[]) => Obj;

function recordsOf(keys: string[], rows: Json[][], makers: ReadonlyMap<string, Maker>): Obj[] {
  const n = keys.length;
  // The generated maker builds each record as one object literal: adding
  // the keys one by one is several times slower on a large list.
  const make =
    makers.get(JSON.stringify(keys)) ??
    ((row: Json[]) => {
      const rec: Obj = {};
      for (let j = 0; j < n; j++) rec[keys[j]] = row[j];
      return rec;
    });
  const out = new Array<Obj>(rows.length);
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i];
    for (let j = 0; j < n; j++) {
      const x = row[j];
      if (typeof x === "object" && x !== null) row[j] = expandRows(x, makers);
    }
    out[i] = make(row);
  }
  return out;
}

// Rare: rebuilt so the keys keep their order. A "__proto__" key is defined
// as an own property, as JSON.parse defines it.
function unescaped(obj: Obj): Obj {
  const out: Obj = {};
  for (const k in obj) {
    const key = k.charCodeAt(0) === TILDE ? k.slice(1) : k;
    Object.defineProperty(out, key, { value: obj[k], writable: true, enumerable: true, configurable: true });
  }
  return out;
}
