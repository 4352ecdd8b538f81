// The records of the report catalogue as the front end sees them: a catalogue
// row, the parameters of one report and a user's page setup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/record.h"

namespace corvane {

#define REPORT_DEF_FIELDS(F)       \
  F(std::string, key, "key")       \
  F(std::string, title, "title")   \
  F(std::string, group, "group")   \
  F(std::string, module, "module") \
  F(bool, period, "period")        \
  F(bool, arabic, "arabic")        \
  F(bool, landscape, "landscape")
const char* report_def_doc(std::string_view key);
CVZ_RECORD_DOC(ReportDef, REPORT_DEF_FIELDS, report_def_doc)

// Every field may be absent or null; other keys are ignored.
#define REPORT_PARAMS_FIELDS(F)                         \
  F(std::optional<int32_t>, period_id, "periodId")      \
  F(std::optional<std::string>, cutoff, "cutoff", Date) \
  F(std::optional<std::string>, lang, "lang", Id)
CVZ_RECORD(ReportParams, REPORT_PARAMS_FIELDS)

// Values are kept as given: a stored paper outside the list is laid out on
// A4 rather than refused, so a setup written elsewhere still reads.
#define PAGE_SETUP_FIELDS(F)                         \
  F(std::string, paper, "paper", AsSent)             \
  F(std::string, orientation, "orientation", AsSent) \
  F(int32_t, margin_mm, "marginMm")                  \
  F(std::string, company, "company", Note)           \
  F(std::string, header, "header", Note)             \
  F(std::string, footer, "footer", Note)             \
  F(std::optional<std::string>, logo, "logo", Path)  \
  F(std::string, lang, "lang", AsSent)
const char* page_setup_doc(std::string_view key);
CVZ_RECORD_DOC(PageSetup, PAGE_SETUP_FIELDS, page_setup_doc)

PageSetup default_page_setup();

}  // namespace corvane
