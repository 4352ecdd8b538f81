import { describe, expect, it } from "vitest";
import { DEFAULT_UI_PREFS, readUiPrefs } from "./uiPrefs";

describe("readUiPrefs", () => {
  it.each([
    [undefined, DEFAULT_UI_PREFS],
    ["", DEFAULT_UI_PREFS],
    ["not json", DEFAULT_UI_PREFS],
    ["[1,2]", DEFAULT_UI_PREFS],
    ["null", DEFAULT_UI_PREFS],
    ['{"details":true}', { navigator: true, details: true, collapsedStages: [], openProjects: [] }],
    ['{"navigator":"no","collapsedStages":[2,"x",5.5,7]}', { navigator: true, details: false, collapsedStages: [2, 7], openProjects: [] }],
    ['{"navigator":false,"details":false,"collapsedStages":[1],"later":1}', { navigator: false, details: false, collapsedStages: [1], openProjects: [] }],
    [
      '{"openProjects":[{"id":4,"code":"KHB-04","name":"Harbour"},{"id":"5"},null,{"id":6,"code":"X","name":"Y"}]}',
      {
        navigator: true,
        details: false,
        collapsedStages: [],
        openProjects: [
          { id: 4, code: "KHB-04", name: "Harbour" },
          { id: 6, code: "X", name: "Y" },
        ],
      },
    ],
  ])("%j", (stored, prefs) => {
    expect(readUiPrefs(stored)).toEqual(prefs);
  });
});
