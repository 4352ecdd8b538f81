// Certificates and payments of one subcontract, driven through the commands,
// each call quoting the project's current version unless a test says which.
#pragma once

#include <optional>
#include <string>

#include "support/subcontract_fixture.h"

namespace corvane::testing {

// Drives a subcontract's certificates from start through quantities, values and status moves, and
// records payments against the subcontract or one certificate. Helpers that return an envelope
// leave the outcome to the test, while `started` and `cert` go through `ok`. Only `status` and
// `version` read the tables directly.
class ScCertFixture : public SubcontractFixture {
 protected:
  // Queried afresh on every call, so a change made by an earlier command is picked up by the next
  // one.
  int32_t version() { return std::stoi(scalar("SELECT version FROM projects WHERE id = ?1", project)); }

  Envelope start(int32_t sc, const std::string& cutoff, std::optional<int32_t> v = std::nullopt) {
    return call("start_sc_cert", {{"subcontractId", sc}, {"version", v.value_or(version())}, {"cutoff", cutoff}});
  }
  int32_t started(int32_t sc, const std::string& cutoff) { return ok("start_sc_cert", start_args(sc, cutoff)); }
  JsonIn start_args(int32_t sc, const std::string& cutoff) {
    return {{"subcontractId", sc}, {"version", version()}, {"cutoff", cutoff}};
  }
  Envelope quantities(int32_t cert, const JsonIn& edits) {
    return call("set_sc_cert_quantities", {{"id", cert}, {"version", version()}, {"edits", edits}});
  }
  Envelope values(int32_t cert, const std::string& mos, const std::string& ded, const std::string& note = "",
                  const std::string& ref = "") {
    // The four values travel together, so a call that leaves out the note or reference sends them
    // as empty text.
    return call(
        "set_sc_cert_values",
        {{"id", cert}, {"version", version()}, {"mos", mos}, {"ded", ded}, {"dedNote", note}, {"reference", ref}});
  }
  Envelope move(int32_t cert, const std::string& action, std::optional<std::string> on = std::nullopt,
                std::optional<int32_t> v = std::nullopt) {
    JsonIn args = {{"id", cert}, {"version", v.value_or(version())}, {"action", action}};
    // Without a date the key is absent, not null. To give a version but no date, pass nullopt for
    // `on`.
    if (on) args["on"] = *on;
    return call("transition_sc_cert", args);
  }
  Envelope pay(int32_t sc, const JsonIn& payment) {
    return call("save_sc_payment", {{"subcontractId", sc}, {"version", version()}, {"payment", payment}});
  }
  // Builds the payload only; nothing is stored until it is handed to `pay`. Without a certificate,
  // "certId" is left out.
  static JsonIn payment(const std::string& type, const std::string& amount, std::optional<int32_t> cert = std::nullopt,
                        const std::string& date = "2025-03-10") {
    JsonIn p = {{"type", type}, {"date", date}, {"amount", amount}, {"ref", ""}};
    if (cert) p["certId"] = *cert;
    return p;
  }
  Envelope unpay(int32_t id) { return call("delete_sc_payment", {{"id", id}, {"version", version()}}); }
  Json cert(int32_t id) { return ok("get_sc_cert", {{"id", id}}); }
  // Reads the stored column rather than the command's answer, so a test can confirm what a move,
  // or a refused one, left in the table.
  std::string status(int32_t id) { return scalar("SELECT status FROM sc_certificates WHERE id = ?1", id); }
};

}  // namespace corvane::testing
