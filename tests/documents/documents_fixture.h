// Projects started from documents made in the test: a contract PDF, a BoQ
// workbook, the schedule fixture's XER file; the job followed through its
// progress events, and a way to cancel it when it reaches a given report.
#pragma once

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <atomic>
#include <string>
#include <variant>
#include <vector>

#include "app/jobs.h"
#include "support/job_events.h"
#include "support/pdf_writer.h"
#include "support/project_fixture.h"
#include "support/schedule_fixture.h"

namespace corvane::testing {

struct SheetRows {
  std::string sheet;
  std::vector<std::vector<std::variant<std::string, double>>> rows;  // under the header row
  std::vector<std::string> header = {"Item", "Description", "Unit", "Qty", "Rate", "Amount"};
};

class DocumentsFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    if (HasFatalFailure()) return;
    jobs.listen(state);
    // Cancels the job when it publishes the chosen report, as a user pressing
    // Cancel at that moment would.
    auto listen = *state.emitter;
    *state.emitter = [this, listen](const std::string& name, const Json& payload) {
      listen(name, payload);
      if (!cancel_at.empty() && payload.value("message", Json()).is_string() &&
          payload["message"].get<std::string>() == cancel_at)
        cancel_job(state, payload["jobId"].get<std::string>());
    };
  }

  std::string contract_pdf(const std::vector<std::string>& lines, const std::string& name = "contract.pdf") {
    const auto path = dir.path / name;
    write_pdf(path, {PdfPage{lines}});
    return path.string();
  }

  // One sheet per bill: the header row, then the rows (ref, description, unit,
  // qty, rate, amount, unless the sheet has a header of its own).
  std::string boq_workbook(const std::vector<SheetRows>& sheets, const std::string& name = "boq.xlsx") {
    const auto path = dir.path / name;
    lxw_workbook* wb = workbook_new(path.c_str());
    for (const auto& s : sheets) {
      lxw_worksheet* ws = workbook_add_worksheet(wb, s.sheet.c_str());
      for (size_t c = 0; c < s.header.size(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), s.header[c].c_str(), nullptr);
      for (size_t r = 0; r < s.rows.size(); ++r) {
        for (size_t c = 0; c < s.rows[r].size(); ++c) {
          const auto row = static_cast<lxw_row_t>(r + 1);
          const auto col = static_cast<lxw_col_t>(c);
          if (const auto* t = std::get_if<std::string>(&s.rows[r][c])) {
            if (!t->empty()) worksheet_write_string(ws, row, col, t->c_str(), nullptr);
          } else {
            worksheet_write_number(ws, row, col, std::get<double>(s.rows[r][c]), nullptr);
          }
        }
      }
    }
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path.string();
  }

  JsonIn input(const std::string& code = "DOC-1") {
    return {{"epsNodeId", root_node}, {"code", code},      {"name", "From documents"},
            {"client", "Client"},     {"currency", "SAR"}, {"contractType", "remeasured"}};
  }

  // Starts the job and answers its reports once it has ended, or the refusal.
  std::vector<std::string> run(const JsonIn& in) {
    auto r = call("start_project_from_documents", {{"input", in}});
    if (!is_ok(r)) return {"refused: " + message_of(r)};
    return jobs.wait(r.value.get<std::string>());
  }
  std::string last(const JsonIn& in) {
    auto reports = run(in);
    return reports.empty() ? "" : reports.back();
  }

  int32_t project_of(const std::string& code) {
    return std::stoi(scalar("SELECT ifnull(max(id), 0) FROM projects WHERE code = ?1", code));
  }
  // The newest report of the project as latest_import_report answers it.
  Json latest(int32_t project_id) {
    auto r = call("latest_import_report", {{"projectId", project_id}});
    EXPECT_TRUE(is_ok(r)) << message_of(r);
    return r.value;
  }

  // A role of its own with these windows at one access level, and a user of it.
  void add_user_with(const std::string& username, const std::vector<std::string>& modules, const std::string& access) {
    const int32_t role = insert("INSERT INTO roles (key, name, is_system, sort) VALUES (?1, ?1, 0, 99)", username);
    for (const auto& m : modules)
      insert("INSERT INTO role_modules (role_id, module, access) VALUES (?1, ?2, ?3)", role, m, access);
    create_user(username, {username});
  }

  JobEvents jobs;
  std::string cancel_at;
};

inline std::string xer_fixture() { return schedule_fixture_path("tower.xer"); }

}  // namespace corvane::testing
