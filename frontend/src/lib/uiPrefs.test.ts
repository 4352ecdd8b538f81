import { describe, expect, it } from "vitest";
import { DEFAULT_UI_PREFS, readUiPrefs } from "./uiPrefs";

describe("readUiPrefs", () => {
  it.each([
    [undefined, DEFAULT_UI_PREFS],
    ["", DEFAULT_UI_PREFS],
    ["not json", DEFAULT_UI_PREFS],
    ["[1,2]", DEFAULT_UI_PREFS],
    ["null", DEFAULT_UI_PREFS],
    ['{"details":false}', { navigator: true, details: false, collapsedStages: [] }],
    ['{"navigator":"no","collapsedStages":[2,"x",5.5,7]}', { navigator: true, details: true, collapsedStages: [2, 7] }],
    ['{"navigator":false,"details":false,"collapsedStages":[1],"later":1}', { navigator: false, details: false, collapsedStages: [1] }],
  ])("%j", (stored, prefs) => {
    expect(readUiPrefs(stored)).toEqual(prefs);
  });
});
