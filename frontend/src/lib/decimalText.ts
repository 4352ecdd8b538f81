// Money and decimal texts as the windows show, sum and compare them. Amounts
// travel as exact decimal text; they are added and rounded as scaled whole
// numbers, never as floating point, and shown thousands separated.

const PLAIN_NUMBER = /^-?(?:\d+(?:\.\d+)?|\.\d+)$/;

export function isPlainNumber(text: string): boolean {
  return PLAIN_NUMBER.test(text);
}

// Exact comparison of two plain numbers without going through floating point.
export function comparePlainDecimals(a: string, b: string): number {
  const x = splitDecimal(a);
  const y = splitDecimal(b);
  if (x.neg !== y.neg) return x.neg ? -1 : 1;
  const m = compareMagnitude(x, y);
  return m === 0 ? 0 : x.neg ? -m : m;
}

function splitDecimal(text: string) {
  let t = text.trim();
  let neg = false;
  if (t.startsWith("-")) {
    neg = true;
    t = t.slice(1);
  }
  const dot = t.indexOf(".");
  let int = dot < 0 ? t : t.slice(0, dot);
  let frac = dot < 0 ? "" : t.slice(dot + 1);
  int = int.replace(/^0+/, "");
  frac = frac.replace(/0+$/, "");
  if (int === "" && frac === "") neg = false;
  return { neg, int, frac };
}

function compareMagnitude(x: { int: string; frac: string }, y: { int: string; frac: string }): number {
  if (x.int.length !== y.int.length) return x.int.length < y.int.length ? -1 : 1;
  if (x.int !== y.int) return x.int < y.int ? -1 : 1;
  const n = Math.max(x.frac.length, y.frac.length);
  const fx = x.frac.padEnd(n, "0");
  const fy = y.frac.padEnd(n, "0");
  return fx === fy ? 0 : fx < fy ? -1 : 1;
}

// A number's text without its thousands separators, read as the server reads
// them: commas only between groups of three digits of the whole part
// ("1,250.50"). Any other comma ("0,5", "1,2,3") stays, so the server answers
// that the text is not a number rather than reading a decimal comma as a
// number ten times larger.
const GROUPED = /^[+-]?[1-9]\d{0,2}(,\d{3})+(\.\d*)?([eE][+-]?\d+)?$/;
export function withoutThousandsCommas(text: string): string {
  const t = text.trim();
  return GROUPED.test(t) ? t.replace(/,/g, "") : t;
}

function scaled(text: string, scale: number): bigint {
  const t = text.trim().replace(/,/g, "");
  const neg = t.startsWith("-");
  const body = neg ? t.slice(1) : t;
  const [int = "0", frac = ""] = body.split(".");
  const v = BigInt((int || "0") + frac.padEnd(scale, "0").slice(0, scale));
  return neg ? -v : v;
}

// Exact comparison of two decimal texts; an empty text, or one that is not a
// number, counts as 0.
export function compareDecimal(a: string, b: string): number {
  const plain = (t: string) => {
    const s = withoutThousandsCommas(t);
    return isPlainNumber(s) ? s : "0";
  };
  return comparePlainDecimals(plain(a), plain(b));
}

export function sumMoney(texts: string[]): string {
  let total = 0n;
  for (const t of texts) total += scaled(t, 2);
  return formatScaled(total, 2);
}

// The exact difference a − b of two money texts.
export function differenceMoney(a: string, b: string): string {
  return formatScaled(scaled(a, 2) - scaled(b, 2), 2);
}

function fracLen(text: string): number {
  const dot = text.indexOf(".");
  return dot < 0 ? 0 : text.length - dot - 1;
}

function formatScaled(v: bigint, scale: number): string {
  const neg = v < 0n;
  const digits = (neg ? -v : v).toString().padStart(scale + 1, "0");
  const int = digits.slice(0, digits.length - scale);
  const frac = digits.slice(digits.length - scale);
  return `${neg ? "-" : ""}${int}${scale ? `.${frac}` : ""}`;
}

// Thousands separators in a run of digits.
function grouped(int: string): string {
  const n = int.length;
  if (n <= 3) return int;
  let out = int.slice(0, ((n - 1) % 3) + 1);
  for (let k = out.length; k < n; k += 3) out += `,${int.slice(k, k + 3)}`;
  return out;
}

// A plain number whose whole part has no leading zero and whose sign, when
// it has one, stands before a digit other than zero: already in the form the
// rounding path answers, so only its decimals may need padding.
const CANONICAL = /^(-?)(0|[1-9]\d*)(?:\.(\d+))?$/;

// A decimal text for display: rounded half away from zero to `decimals`
// places when given, thousands separated.
export function formatNumber(text: string | null, decimals?: number): string {
  if (text === null || text === "") return "";
  const t = text.trim();
  // Most shown amounts already carry their decimals: they are only grouped,
  // without going through a whole-number conversion.
  const m = CANONICAL.exec(t);
  if (m) {
    const [, sign, int, frac = ""] = m;
    if (decimals === undefined) return `${sign}${grouped(int)}${m[3] === undefined ? "" : `.${frac}`}`;
    if (frac.length <= decimals && (sign === "" || int !== "0" || /[1-9]/.test(frac)))
      return `${sign}${grouped(int)}${decimals ? `.${frac.padEnd(decimals, "0")}` : ""}`;
  }
  if (!isPlainNumber(t)) return text;
  let out = t;
  if (decimals !== undefined) {
    const s = fracLen(t);
    let v = scaled(t, Math.max(s, decimals));
    const drop = Math.max(s, decimals) - decimals;
    if (drop > 0) {
      const p = 10n ** BigInt(drop);
      const half = p / 2n;
      v = v < 0n ? -((-v + half) / p) : (v + half) / p;
    }
    out = formatScaled(v, decimals);
  }
  const neg = out.startsWith("-");
  const body = neg ? out.slice(1) : out;
  const [int, frac] = body.split(".");
  return `${neg ? "-" : ""}${grouped(int)}${frac !== undefined ? `.${frac}` : ""}`;
}

// Money text for a list: two decimals, thousands separated; nothing for none.
export function money(text: string | null | undefined): string {
  return text === null || text === undefined ? "" : formatNumber(text, 2);
}

// A rate for display: it reads like money, with `decimals` places at least
// (two unless told), thousands separated; a finer rate keeps every place it
// was given but the trailing zeros past them ("12.3450" shows 12.345).
export function rateText(text: string | null | undefined, decimals = 2): string {
  if (text === null || text === undefined) return "";
  const t = text.trim();
  if (!isPlainNumber(t)) return formatNumber(text);
  const places = fracLen(t.replace(/(\.\d*?)0+$/, "$1"));
  return formatNumber(t, Math.max(decimals, places));
}
