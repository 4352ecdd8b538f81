import { describe, expect, it } from "vitest";
import { expandRows } from "./answerRows";

type Maker = (r: unknown[]) => Record<string, unknown>;
const sampleMakers = new Map<string, Maker>([
  ['["id","name","parentId","tags"]', (r) => ({ id: r[0], name: r[1], parentId: r[2], tags: r[3] })],
  ['["a","kids"]', (r) => ({ a: r[0], kids: r[1] })],
]);

// Each pair: the server's rows form, and the objects form of the same answer.
const cases: [string, string, string][] = [
  [
    "lists of records, maps and a document with keys starting with ~",
    String.raw`{"rows":{"~k":["id","name","parentId","tags"],"~r":[[1,"A \"quoted\"",null,[]],[2,"B",1,["x","~y"]]]},` +
      String.raw`"none":[],"one":{"id":3,"name":"C","parentId":null,"tags":[]},` +
      String.raw`"texts":{"plain":"p","~~":"t","~~k":"looks like a list"},"textList":[{"~~r":"r"}],` +
      String.raw`"doc":{"~~k":[1],"n":{"~~~x":true,"y":[{"~~r":0}]},"z":"~k"}}`,
    String.raw`{"rows":[{"id":1,"name":"A \"quoted\"","parentId":null,"tags":[]},{"id":2,"name":"B","parentId":1,"tags":["x","~y"]}],` +
      String.raw`"none":[],"one":{"id":3,"name":"C","parentId":null,"tags":[]},` +
      String.raw`"texts":{"plain":"p","~":"t","~k":"looks like a list"},"textList":[{"~r":"r"}],` +
      String.raw`"doc":{"~k":[1],"n":{"~~x":true,"y":[{"~r":0}]},"z":"~k"}}`,
  ],
  [
    "records holding lists of records",
    String.raw`[{"~k":["a","kids"],"~r":[[1,{"~k":["a","kids"],"~r":[[2,[]]]}],[3,{"~k":["b"],"~r":[[{"~~q":1}]]}]]}]`,
    String.raw`[[{"a":1,"kids":[{"a":2,"kids":[]}]},{"a":3,"kids":[{"b":{"~q":1}}]}]]`,
  ],
  ["a __proto__ key beside an escaped one", String.raw`{"m":{"__proto__":{"x":1},"~~a":2,"b":3}}`, String.raw`{"m":{"__proto__":{"x":1},"~a":2,"b":3}}`],
  ["plain values", String.raw`["~k",null,0,"x"]`, String.raw`["~k",null,0,"x"]`],
];

describe("answers asked for as rows", () => {
  it.each(cases)("reads back as the objects: %s", (_, rows, objects) => {
    const want = JSON.stringify(JSON.parse(objects));
    // With a generated maker for the record and without one.
    for (const makers of [sampleMakers, new Map<string, Maker>()]) {
      const got = expandRows(JSON.parse(rows), makers);
      expect(JSON.stringify(got)).toBe(want);
      expect(got).toStrictEqual(JSON.parse(objects));
    }
  });

  it("keeps __proto__ an own key, not the object's prototype", () => {
    const got = expandRows(JSON.parse(cases[2][1]), new Map()) as { m: object };
    expect(Object.getPrototypeOf(got.m)).toBe(Object.prototype);
    expect(Object.keys(got.m)).toEqual(["__proto__", "~a", "b"]);
  });
});
