// The Arabic edition of a finished report: headings and labels looked up in
// a fixed dictionary, exact bytes only. Values (amounts, dates, references,
// users' descriptions) are never translated, and no Arabic text is an English
// label, so translating twice changes nothing.
#include <array>
#include <string>
#include <utility>
#include <variant>

#include "domain/reports/arabic.h"

namespace corvane {

namespace {

// Certificate line labels keep their Latin letter and its spacing.
constexpr std::pair<std::string_view, std::string_view> kArabicLabels[] = {
    {"Interim payment certificate", "شهادة الدفع المرحلية"},
    {"Variation register", "سجل أوامر التغيير"},
    {"Final account statement", "بيان الحساب الختامي"},
    {"Project", "المشروع"},
    {"Date", "التاريخ"},
    {"Cut-off", "تاريخ القطع"},
    {"Status", "الحالة"},
    {"Ref.", "المرجع"},
    {"Item", "البند"},
    {"Description", "الوصف"},
    {"Title", "العنوان"},
    {"Unit", "الوحدة"},
    {"Qty", "الكمية"},
    {"Rate", "السعر"},
    {"Amount", "المبلغ"},
    {"Total", "الإجمالي"},
    {"Applied", "المطالب به"},
    {"Certified", "المعتمد"},
    {"Previous", "السابق"},
    {"This period", "الحالي"},
    {"To date", "حتى تاريخه"},
    {"Line", "السطر"},
    {"Contract sum", "قيمة العقد"},
    {"A  Work done", "A  الأعمال المنفذة"},
    {"B  Variations", "B  أوامر التغيير"},
    {"C  Materials on site", "C  المواد في الموقع"},
    {"D  Gross to date", "D  الإجمالي حتى تاريخه"},
    {"E  Retention", "E  المحتجزات"},
    {"F  Advance recovered", "F  استرداد الدفعة المقدمة"},
    {"K  Other deductions", "K  استقطاعات أخرى"},
    {"Hc Net to date", "Hc الصافي حتى تاريخه"},
    {"G  Previous certificates", "G  الشهادات السابقة"},
    {"H  Net this certificate", "H  صافي هذه الشهادة"},
    {"I  VAT", "I  ضريبة القيمة المضافة"},
    {"J  Amount due", "J  المبلغ المستحق"},
    {"Amount due", "المبلغ المستحق"},
    {"Certificate no.", "رقم الشهادة"},
    {"Approved", "معتمد"},
    {"Approved date", "تاريخ الاعتماد"},
    {"Pending", "قيد الاعتماد"},
    {"Age (days)", "العمر (أيام)"},
    {"Lines", "البنود"},
    {"Original contract", "العقد الأصلي"},
    {"Remeasurement", "إعادة القياس"},
    {"Approved variations", "أوامر التغيير المعتمدة"},
    {"Provisional sum adjustment", "تسوية المبالغ الاحتياطية"},
    {"Claims agreed", "المطالبات المتفق عليها"},
    {"Dayworks certified", "أعمال المياومة المعتمدة"},
    {"Price adjustment", "تعديل الأسعار"},
    {"Contra-charges", "الخصومات المقابلة"},
    {"Final account", "الحساب الختامي"},
    {"Difference", "الفرق"},
    {"Approved total", "إجمالي المعتمد"},
    {"Pending total", "إجمالي قيد الاعتماد"},
    {"Currency", "العملة"},
};

void translate(std::string& text) {
  if (auto ar = arabic_label(text)) text = std::string(*ar);
}

struct BlockTranslator {
  void operator()(ReportHeading& h) const { translate(h.text); }
  void operator()(ReportText&) const {}  // paragraphs stay as written
  void operator()(ReportFields& f) const {
    for (auto& pair : f.pairs) translate(pair.first);
  }
  void operator()(ReportTable& t) const {
    for (auto& c : t.columns) translate(c.label);
    // A row's first cell is its label when it has one ("Original contract");
    // a reference or a number there is left alone by the lookup.
    for (auto& row : t.rows)
      if (!row.empty()) translate(row.front());
    if (t.total && !t.total->empty()) translate(t.total->front());
  }
};

}  // namespace

std::optional<std::string_view> arabic_label(std::string_view english) {
  for (const auto& [en, ar] : kArabicLabels)
    if (en == english) return ar;
  return std::nullopt;
}

void translate_report_arabic(ReportDoc& doc) {
  translate(doc.title);
  for (auto& block : doc.blocks) std::visit(BlockTranslator{}, block);
}

}  // namespace corvane
