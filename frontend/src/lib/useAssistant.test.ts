import { describe, expect, it, vi } from "vitest";
import { CommandFailure } from "../invoke";
import { AlreadyShown } from "./errors";
import { consentRound } from "./useAssistant";

const refusal = (message: string) => new CommandFailure({ kind: "invalid", message }, null);
const CONSENT = "CONSENT: Confirm what is sent to the AI assistant before the first request.";

describe("consentRound", () => {
  it("asks once, records consent and repeats the request once", async () => {
    const request = vi.fn().mockRejectedValueOnce(refusal(CONSENT)).mockResolvedValueOnce("answer");
    const ask = vi.fn().mockResolvedValue(true);
    const accept = vi.fn().mockResolvedValue(null);
    await expect(consentRound(request, ask, accept)).resolves.toBe("answer");
    expect(ask).toHaveBeenCalledTimes(1);
    expect(accept).toHaveBeenCalledTimes(1);
    expect(request).toHaveBeenCalledTimes(2);
  });

  it("gives the repeated request's own refusal and never asks twice", async () => {
    const request = vi.fn().mockRejectedValue(refusal(CONSENT));
    const ask = vi.fn().mockResolvedValue(true);
    const accept = vi.fn().mockResolvedValue(null);
    await expect(consentRound(request, ask, accept)).rejects.toThrow();
    expect(ask).toHaveBeenCalledTimes(1);
    expect(request).toHaveBeenCalledTimes(2);
  });

  it("sends nothing more and records nothing when cancelled", async () => {
    const request = vi.fn().mockRejectedValue(refusal(CONSENT));
    const accept = vi.fn();
    await expect(consentRound(request, () => Promise.resolve(false), accept)).rejects.toBeInstanceOf(AlreadyShown);
    expect(accept).not.toHaveBeenCalled();
    expect(request).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["The AI assistant is switched off. Switch it on in Tools → AI assistant settings."],
    ["No API key is stored. Add it in Tools → AI assistant settings."],
    ["The AI assistant answered with an error (401 Unauthorized): CONSENT: nope"],
  ])("passes other refusals through untouched: %s", async (message) => {
    const ask = vi.fn();
    await expect(consentRound(() => Promise.reject(refusal(message)), ask, vi.fn())).rejects.toMatchObject({ error: { message } });
    expect(ask).not.toHaveBeenCalled();
  });

  it("does not send when recording the consent fails", async () => {
    const request = vi.fn().mockRejectedValue(refusal(CONSENT));
    const accept = vi.fn().mockRejectedValue(refusal("No workspace is open."));
    await expect(consentRound(request, () => Promise.resolve(true), accept)).rejects.toMatchObject({ error: { message: "No workspace is open." } });
    expect(request).toHaveBeenCalledTimes(1);
  });
});
