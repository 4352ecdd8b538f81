import { describe, expect, it } from "vitest";
import { keyToSend, tokensOf } from "./AiSettingsDialog";

describe("the settings dialog's fields", () => {
  it.each([
    ["2000", 2000],
    [" 150 ", 150],
    ["-5", -5],
    ["", 0],
    ["12.5", 0],
    ["1,000", 0],
    ["2e3", 0],
    ["99999999999", 0],
  ])("sends %j as %d tokens", (text, tokens) => {
    expect(tokensOf(text)).toBe(tokens);
  });

  it("sends no key for an empty field, so the stored key stays", () => {
    expect(keyToSend("")).toBeNull();
    expect(keyToSend("  ")).toBe("  ");
  });
});
