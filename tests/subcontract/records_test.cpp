// A payment as the audit trail keeps it (the readers of the records are in
// the record reader's own table).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/subcontract/records.h"

namespace corvane {
namespace {

TEST(ScRecords, PaymentForTheAuditTrailKeepsWhatWasSent) {
  ScPayment p;
  p.kind = "interim";
  p.date = "2025-01-01";
  p.amount = "1,500.00";
  p.cert_id = 4;
  EXPECT_EQ(sc_payment_to_value(p).dump(),
            R"({"amount":"1,500.00","certId":4,"date":"2025-01-01","id":null,"ref":"","type":"interim"})");
}

}  // namespace
}  // namespace corvane
