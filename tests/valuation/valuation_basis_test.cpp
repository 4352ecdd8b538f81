// The valuation basis of an item: its own, else its bill's pay basis, else
// the default of the project's contract type.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "domain/valuation/valuation.h"

namespace corvane {
namespace {

TEST(ValuationBasis, ItemThenBillThenContractType) {
  struct Case {
    std::optional<std::string> item, bill;
    std::string contract_type, expected;
  };
  const std::optional<std::string> none;
  const std::vector<Case> cases = {
      {none, none, "remeasured", "remeasure"},
      {none, none, "lumpsum", "lumpsum"},
      {none, none, "sor", "sor"},
      {none, none, "costplus", "cost"},
      {none, none, "targetcost", "cost"},
      {none, none, "timecharge", "pmc"},
      {none, none, "milestone", "milestone"},
      {none, none, "engineering", "eng"},
      {none, none, "", "remeasure"},
      {none, none, "Lumpsum", "remeasure"},
      {none, "", "timecharge", "pmc"},
      {"", "sor", "lumpsum", "sor"},
      {"lumpsum", "remeasure", "sor", "lumpsum"},
      {none, " custom ", "sor", " custom "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(effective_basis(c.item, c.bill, c.contract_type), c.expected)
        << c.item.value_or("-") << " / " << c.bill.value_or("-") << " / " << c.contract_type;
  }
}

}  // namespace
}  // namespace corvane
