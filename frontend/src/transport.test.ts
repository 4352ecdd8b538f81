import { describe, expect, it } from "vitest";
import { bodyText, tokenOfAddress } from "./transport";

// A response whose body arrives in the given pieces of bytes.
function inPieces(bytes: Uint8Array, cuts: number[]): Response {
  const stream = new ReadableStream<Uint8Array>({
    start(c) {
      let from = 0;
      for (const to of [...cuts, bytes.length]) {
        c.enqueue(bytes.slice(from, to));
        from = to;
      }
      c.close();
    },
  });
  return new Response(stream);
}

describe("bodyText", () => {
  // Characters of two, three and four bytes, cut through the middle.
  const text = '{"ok":{"unit":"m²","rate":"£12.50","note":"€ 𝄞"}}';
  const bytes = new TextEncoder().encode(text);
  const pound = bytes.indexOf(0xa3);
  const euro = bytes.indexOf(0xe2);
  const clef = bytes.indexOf(0xf0);

  it.each([
    ["one piece", []],
    ["cuts inside two-, three- and four-byte characters", [pound, euro + 1, euro + 2, clef + 1, clef + 3]],
    ["a piece per byte", Array.from({ length: bytes.length - 1 }, (_, i) => i + 1)],
  ])("decodes a body sent as %s", async (_, cuts) => {
    expect(await bodyText(inPieces(bytes, cuts))).toBe(text);
  });

  it("reads what text() reads from a body with a byte-order mark, a bad byte or nothing", async () => {
    const odd = [new Uint8Array([0xef, 0xbb, 0xbf, 0x7b, 0x7d]), new Uint8Array([0x22, 0xff, 0x22]), new Uint8Array([])];
    for (const b of odd) expect(await bodyText(inPieces(b, b.length > 1 ? [1] : []))).toBe(await new Response(b).text());
    expect(await bodyText(new Response(null))).toBe("");
  });
});

describe("tokenOfAddress", () => {
  const page = "http://127.0.0.1:41234";
  it.each([
    ["the token alone", `${page}/?token=abc`, "abc", "/"],
    ["the token among other settings", `${page}/?idleMs=500&token=abc#top`, "abc", "/?idleMs=500#top"],
    ["an empty token", `${page}/?token=`, "", "/"],
    ["no token (a reload)", `${page}/?idleMs=500`, "", null],
  ])("takes %s out of the address", (_, href, token, rest) => {
    expect(tokenOfAddress(href)).toEqual({ token, rest });
  });
});
