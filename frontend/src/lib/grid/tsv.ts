// A grid's clipboard in the spreadsheet's own format: cells separated by
// tabs, rows by CR LF, a cell holding a tab, a line break or a leading quote
// wrapped in quotes (doubled inside).

function quoted(cell: string): string {
  return /[\t\r\n]/.test(cell) || cell.startsWith('"') ? `"${cell.replace(/"/g, '""')}"` : cell;
}

export function toTsv(cells: string[][]): string {
  return cells.map((row) => row.map(quoted).join("\t") + "\r\n").join("");
}

export function parseTsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let i = 0;
  let atCellStart = true;
  while (i < text.length) {
    const c = text[i];
    if (atCellStart && c === '"') {
      // A quoted cell runs to the quote that is not doubled.
      let j = i + 1;
      let value = "";
      while (j < text.length) {
        if (text[j] === '"' && text[j + 1] === '"') {
          value += '"';
          j += 2;
        } else if (text[j] === '"') break;
        else value += text[j++];
      }
      if (j < text.length) {
        cell = value;
        i = j + 1;
        atCellStart = false;
        continue;
      }
      // No closing quote: the quote was plain text.
    }
    atCellStart = false;
    if (c === "\t") {
      row.push(cell);
      cell = "";
      atCellStart = true;
    } else if (c === "\r" || c === "\n") {
      row.push(cell);
      rows.push(row);
      row = [];
      cell = "";
      atCellStart = true;
      if (c === "\r" && text[i + 1] === "\n") i++;
    } else cell += c;
    i++;
  }
  if (cell !== "" || row.length) {
    row.push(cell);
    rows.push(row);
  }
  // Blank lines carry nothing to paste.
  return rows.filter((r) => r.some((c) => c.trim() !== ""));
}
