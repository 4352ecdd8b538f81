// The sums window's texts: amounts as people read them, and the
// instruction form, whose texts go to the back end exactly as typed.
import type { Instruction, SumRow } from "../../generated/bindings";
import { formatNumber } from "../../lib/decimalText";

// Money text with thousands separators ("-1,200.00").
export const amount = (text: string | null): string => formatNumber(text);

export interface InstructionForm {
  itemId: string;
  ref: string;
  date: string;
  description: string;
  amount: string;
  qty: string;
}

export function newInstructionForm(itemId: number | null, today: string): InstructionForm {
  return { itemId: itemId === null ? "" : String(itemId), ref: "", date: today, description: "", amount: "", qty: "" };
}

export function instructionFormOf(i: Instruction): InstructionForm {
  return { itemId: String(i.itemId), ref: i.ref, date: i.date, description: i.description, amount: i.amount, qty: i.qty ?? "" };
}

// The record to save; a blank quantity means none.
export function instructionOf(form: InstructionForm, id: number | null): { ok: true; instruction: Instruction } | { ok: false; message: string } {
  if (form.itemId === "") return { ok: false, message: "Choose the sum the instruction is issued against." };
  return {
    ok: true,
    instruction: {
      id,
      itemId: Number(form.itemId),
      ref: form.ref,
      date: form.date,
      description: form.description,
      amount: form.amount,
      qty: form.qty.trim() === "" ? null : form.qty,
    },
  };
}

// A sum by its reference, marked when its item was deleted from the BoQ
// since instructions were issued against it.
export const sumRef = (s: SumRow): string => (s.deleted ? `${s.ref} (deleted)` : s.ref);

export const sumTitle = (s: SumRow): string => `${sumRef(s)} – ${s.description}`;

// The sums an instruction may be issued against: the live ones, and the
// deleted one it is issued against already, which it keeps.
export const sumChoices = (sums: readonly SumRow[], itemId: string): SumRow[] => sums.filter((s) => !s.deleted || String(s.itemId) === itemId);
