// The rows both grid benchmarks append: `items` items spread over `bills`
// bills, every tenth a summary heading with the next nine under it.
// `namedHeadings` makes every other heading name the work too, so that
// "supply" is in 95% of the descriptions.
export function boqRows(from: number, count: number, items: number, bills: number, namedHeadings = false) {
  const out = [];
  for (let n = from; n < from + count; n++) {
    const bill = String(1 + Math.floor((n * bills) / items));
    const heading = n % 10 === 0;
    const section = `Section ${n / 10}${namedHeadings && n % 20 === 0 ? " supply works" : ""}`;
    out.push({
      billNo: bill,
      ref: `${bill}.${n}`,
      description: heading ? section : `Item ${n}: supply and fix material grade ${n % 7}`,
      unit: heading ? "" : ["m", "m2", "m3", "kg", "nr"][n % 5],
      qty: heading ? "0" : String((n % 97) + 0.5),
      rate: heading ? "0" : String((n % 53) + 1.25),
      remarks: "",
      isSummary: heading,
      isSubItem: !heading,
    });
  }
  return out;
}
