// Rate analyses of BoQ items written straight into the tables, and their lines
// and headers saved through the dispatcher as the window sends them.
#pragma once

#include <optional>
#include <string>

#include "support/pricing_fixture.h"

namespace corvane::testing {

// Arranges BoQ items by direct inserts under one bill, then creates and edits their rate analyses
// through the commands. `new_analysis`, `save_line` and `save_header` return the raw envelope, so
// refusals can be checked; `analysis_of` and `add_line` expect success and return an id, or 0
// after recording a failure. Changes quote the version read at the moment of the call unless a
// test passes its own.
class RateAnalysisFixture : public PricingFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, since `add_bill` writes to the workspace and files the
    // bill under `project`.
    PricingFixture::SetUp();
    bill = add_bill("1");
  }

  int32_t add_rate_item(const std::string& ref, const std::string& rate = "0", int32_t sort = 0) {
    // Description and unit are given outright, so the defaults in `item_text` play no part: ref
    // "A" reads "Item A" in m2.
    return add_item(
        {.bill = bill, .ref = ref, .qty = "1", .rate = rate, .sort = sort, .description = "Item " + ref, .unit = "m2"});
  }

  Envelope new_analysis(int32_t item, std::optional<int32_t> copy_from = std::nullopt) {
    JsonIn args = {{"projectId", project}, {"version", version()}, {"itemId", item}};
    if (copy_from) args["copyFrom"] = *copy_from;
    return call("new_rate_analysis", args);
  }
  int32_t analysis_of(int32_t item, std::optional<int32_t> copy_from = std::nullopt) {
    auto e = new_analysis(item, copy_from);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }

  // A line as the window sends it; nullopt leaves the key out.
  static JsonIn line(const std::string& kind, const std::string& qty, const std::string& rate,
                     std::optional<std::string> productivity = std::nullopt,
                     std::optional<std::string> waste = std::nullopt) {
    // "perUnit" and "cost" are sent blank, so a test states only the inputs and reads the figures
    // back through `detail`.
    JsonIn l = {{"kind", kind}, {"description", ""}, {"unit", ""}, {"qty", qty},
                {"rate", rate}, {"perUnit", ""},     {"cost", ""}};
    if (productivity) l["productivity"] = *productivity;
    if (waste) l["wastePct"] = *waste;
    return l;
  }
  Envelope save_line(int32_t analysis, const JsonIn& l, std::optional<int32_t> at_version = std::nullopt) {
    // Passing an older `at_version` lets a test send a save that quotes a stale version.
    return call("save_rate_analysis_line",
                {{"analysisId", analysis}, {"version", at_version.value_or(version())}, {"line", l}});
  }
  int32_t add_line(int32_t analysis, const JsonIn& l) {
    auto e = save_line(analysis, l);
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return is_ok(e) ? e.value.get<int32_t>() : 0;
  }
  // Title and notes are sent on every call, so changing only the markup of a titled analysis also
  // sends a blank title unless it is repeated here.
  Envelope save_header(int32_t analysis, const std::string& markup, const std::string& title = "",
                       const std::string& notes = "") {
    return call("save_rate_analysis",
                {{"id", analysis}, {"version", version()}, {"title", title}, {"markupPct", markup}, {"notes", notes}});
  }
  Json detail(int32_t analysis) {
    auto e = call("get_rate_analysis", {{"id", analysis}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }
  Json rows() {
    auto e = call("list_rate_analyses", {{"projectId", project}});
    EXPECT_TRUE(is_ok(e)) << message_of(e);
    return e.value;
  }

  // The four lines of the worked example at a markup of 15 %: rate 108.92.
  int32_t worked_example(int32_t item) {
    // Each step reads the version again, so the four lines and the header can be saved in a row.
    // The material line passes nullopt for productivity so that "2.5" lands in the waste argument.
    const int32_t a = analysis_of(item);
    add_line(a, line("labour", "1", "450", "18"));
    add_line(a, line("plant", "1", "900", "40"));
    add_line(a, line("material", "0.105", "320", std::nullopt, "2.5"));
    add_line(a, line("subcontract", "1", "12.75"));
    EXPECT_TRUE(is_ok(save_header(a, "15", "Blockwork")));
    return a;
  }

  int32_t bill = 0;
};

}  // namespace corvane::testing
