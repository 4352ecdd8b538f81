// The records other commands read: a payment and a certificate quantity edit
// as the front end sends them, and a payment as the audit trail keeps it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/subcontract/records.h"

namespace corvane {
namespace {

template <class T>
std::string read_error(const std::string& text) {
  T v;
  auto e = read_json_value(JsonIn::parse(text), v);
  return e ? *e : "ok";
}

TEST(ScRecords, ReadingAPayment) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"interim","date":"2025-01-01","amount":"1,500.00","ref":""})", "ok"},
      {R"({"id":null,"type":"advance","date":"2025-01-01","amount":"5","certId":null,"ref":"A"})", "ok"},
      {R"({"type":"interim","date":"2025-01-01","amount":"1"})", "missing field `ref`"},
      {R"({"type":"interim","date":"2025-01-01","amount":1500,"ref":""})",
       "invalid type: integer `1500`, expected a string"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error<ScPayment>(text), error) << text;
}

TEST(ScRecords, ReadingAQuantityEdit) {
  EXPECT_EQ(read_error<ScQtyEdit>(R"({"lineId":3})"), "ok");
  EXPECT_EQ(read_error<ScQtyEdit>(R"({"lineId":3,"qtyCum":null,"thisQty":"3","other":1})"), "ok");
  EXPECT_EQ(read_error<ScQtyEdit>(R"({"qtyCum":"1"})"), "missing field `lineId`");
}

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
