import { describe, expect, it } from "vitest";
import { keyToSend, tokensOf } from "./AiSettingsDialog";

describe("the settings dialog's fields", () => {
  it.each([
    ["2000", 2000],
    [" 150 ", 150],
    ["-5", -5],
    ["", 0],
  ])("sends %j as %d tokens", (text, tokens) => {
    expect(tokensOf(text)).toBe(tokens);
  });

  // Sent as 0 before, silently; now the user is told.
  it.each(["12.5", "1,000", "2e3", "99999999999", "many"])("refuses %j in words", (text) => {
    expect(() => tokensOf(text)).toThrow("Maximum tokens per answer must be a whole number.");
  });

  it("sends no key for an empty field, so the stored key stays", () => {
    expect(keyToSend("")).toBeNull();
    expect(keyToSend("  ")).toBe("  ");
  });
});
