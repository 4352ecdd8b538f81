// build_report called through the dispatcher on top of any project fixture,
// so a report test can lay out its data with the fixture of the area the
// report reads and compare the document with that area's own view.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "support/project_fixture.h"

namespace corvane::testing {

// Local time four hours east of UTC while it lives (a POSIX zone text, so no
// zone database is needed); the zone the run started in comes back after.
class ZoneEastOfUtc {
 public:
  ZoneEastOfUtc() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "GST-4", 1);
    tzset();
  }
  ~ZoneEastOfUtc() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneEastOfUtc(const ZoneEastOfUtc&) = delete;
  ZoneEastOfUtc& operator=(const ZoneEastOfUtc&) = delete;

 private:
  std::optional<std::string> saved_;
};

// The cells a report shows of a view's record: the values under the keys
// given, in order, a null one as an empty cell.
inline Json cells_of(const Json& record, const std::vector<std::string>& keys) {
  Json out = Json::array();
  for (const auto& k : keys) out.push_back(record[k].is_null() ? Json("") : record[k]);
  return out;
}

template <class Base>
class ReportCalls : public Base {
 protected:
  Envelope build_report(const std::string& key, JsonIn params = JsonIn::object()) {
    return this->call("build_report", {{"projectId", this->project}, {"key", key}, {"params", params}});
  }
  // The document of a report that must build.
  Json report_doc(const std::string& key, JsonIn params = JsonIn::object()) {
    auto e = build_report(key, std::move(params));
    EXPECT_TRUE(is_ok(e)) << key << ": " << message_of(e);
    return e.value;
  }
  // The one table of a report of one block.
  Json only_table(const std::string& key, JsonIn params = JsonIn::object()) {
    const Json doc = report_doc(key, std::move(params));
    EXPECT_EQ(doc["blocks"].size(), 1u) << key;
    return doc["blocks"].empty() ? Json() : doc["blocks"][0];
  }
  // The labels of a table's columns, "label:kind".
  static std::vector<std::string> column_texts(const Json& table) {
    std::vector<std::string> out;
    for (const auto& c : table["columns"])
      out.push_back(c["label"].get<std::string>() + ":" + c["kind"].get<std::string>());
    return out;
  }
};

}  // namespace corvane::testing
