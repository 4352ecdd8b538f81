// Every text a command reads is held to the rule of its field's kind,
// declared with its record, before the command's body runs: a NUL, a control
// character where the kind allows none, or a text past its bound is refused
// in words and nothing is stored. The roads that make an identifier from
// texts of their own (find and replace, a bill's numbering rule) keep the
// same rule. One table covers every field of every command, generated from
// the command table.
#include <gtest/gtest.h>

#include <any>

#include "commands/command_table.h"
#include "repo/common/stored_texts.h"
#include "support/boq_workbook_fixture.h"
#include "support/cvz_fixture.h"
#include "support/subcontract_fixture.h"
#include "util/text_rule.h"

namespace corvane::testing {
namespace {

class ArgumentTextsTest : public SubcontractFixture {
 protected:
  // Every table's rows, counted: what a refused call must leave as it was.
  std::string rows_of_every_table() {
    std::string out;
    auto conn = db();
    auto st =
        conn->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    EXPECT_TRUE(st.ok());
    std::vector<std::string> tables;
    while (st.ok() && st->step().value()) tables.push_back(st->text(0));
    for (const auto& t : tables) out += t + "=" + scalar("SELECT COUNT(*) FROM \"" + t + "\"") + " ";
    return out + scalar("SELECT group_concat(version) FROM projects");
  }
};

// What the reader answers a text or a code with: refused through the
// dispatcher in words, or taken by the record's own check.
struct Probe {
  std::string what;
  std::string value;
  std::string refusal;  // empty: the reader takes it; kByBody: its command refuses it
};
const std::string kByBody = "refused by its command";

std::string bound_words(const TextRule& rule, const std::string& label) {
  return label + (rule.required ? " is required (" : " is too long (") + std::to_string(rule.max) +
         " characters at most).";
}

// The probes of one text or code by its kind.
std::vector<Probe> probes_of(const ArgText& t) {
  const std::string label = t.rule.label ? t.rule.label : text_label(t.key);
  const std::string control = label + " contains a control character.";
  // A member its command does not use is taken as sent, whatever it holds.
  if (t.rule.kind == TextKind::Ignored)
    return {{"an unknown code with control characters", "bogus\x1b\n", ""}, {"a long text", std::string(300, 'x'), ""}};
  if (t.rule.kind == TextKind::Choose) {
    // A code of a list read by the enumeration's own reader is rejected by
    // it; one kept as text is refused in its field's words.
    const std::string words = t.rule.words ? t.rule.words : "unknown variant `bogus`";
    return {{"an unknown code", "bogus", words}, {"a code of the list", t.codes.back(), ""}};
  }
  std::vector<Probe> out = {{"an overlong text", std::string(t.rule.max + 1, 'x'), bound_words(t.rule, label)},
                            {"a text at its bound", std::string(t.rule.max, 'x'), ""}};
  if (t.rule.kind == TextKind::Secret) return out;
  out.push_back({"ESC", "a\x1b[2Jb", control});
  out.push_back({"DEL", "a\x7f", control});
  out.push_back({"U+0085", "a\u0085b", control});
  if (t.rule.kind == TextKind::Note) {
    out.push_back({"line breaks and a tab", "one\r\ntwo\tthree", ""});
    out.push_back({"U+2028", "one\u2028two", ""});
  } else {
    out.push_back({"a line break", "a\nb", control});
    out.push_back({"U+2028", "a\u2028b", control});
    out.push_back({"U+2029", "a\u2029b", control});
  }
  return out;
}

// Every text and code of every command's arguments, found by walking the
// command's argument record, is held to the rule of its field's kind: a text
// breaking it is refused in words and nothing is written; one within it is
// taken by the reader. A field without a kind does not compile.
TEST_F(ArgumentTextsTest, EveryTextOfEveryCommandKeepsItsKind) {
  const std::string before = rows_of_every_table();
  size_t texts = 0, codes = 0;
  for (const CommandSpec& spec : command_table()) {
    SCOPED_TRACE(std::string(spec.name));
    const ArgSample sample = spec.sample_args();
    {
      // The sample itself is read whole and passes every rule.
      std::any record;
      const auto problem = spec.read_args(spec.name, sample.args, record);
      ASSERT_FALSE(problem) << *problem << " in " << sample.args.dump();
      const auto refusal = spec.check_texts(record);
      ASSERT_FALSE(refusal) << refusal->message;
    }
    for (const ArgText& t : sample.texts) {
      SCOPED_TRACE(t.pointer);
      (t.codes.empty() ? texts : codes)++;
      // A code its command refuses, in the order and the words of its own
      // checks, is refused there; only its length and control characters
      // are the reader's.
      ArgText judged = t;
      std::vector<Probe> probes;
      if (t.rule.kind == TextKind::ByBody) {
        judged.rule.kind = TextKind::Line;
        if (!t.codes.empty()) probes.push_back({"an unknown code", "bogus", kByBody});
      }
      for (Probe& p : probes_of(judged)) probes.push_back(std::move(p));
      for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        Json args = sample.args;
        const Json::json_pointer at(t.pointer);
        ASSERT_TRUE(args.contains(at) && args[at].is_string()) << args.dump();
        args[at] = p.value;
        const JsonIn sent = JsonIn::parse(args.dump());
        if (p.refusal.empty()) {
          std::any record;
          ASSERT_FALSE(spec.read_args(spec.name, sent, record));
          const auto refusal = spec.check_texts(record);
          EXPECT_FALSE(refusal) << refusal->message;
          continue;
        }
        const Envelope e = call(std::string(spec.name), sent);
        if (p.refusal == kByBody) {
          EXPECT_FALSE(is_ok(e));
        } else if (e.kind == Envelope::Kind::Rejected) {
          EXPECT_NE(message_of(e).find(p.refusal), std::string::npos) << message_of(e);
        } else {
          EXPECT_EQ(kind_of(e), "invalid");
          EXPECT_EQ(message_of(e), p.refusal);
        }
      }
    }
  }
  // The walk found the texts and codes it is to judge.
  EXPECT_GT(texts, 0u);
  EXPECT_GT(codes, 0u);
  EXPECT_EQ(rows_of_every_table(), before);
}

JsonIn subcontractor(const std::string& name, const std::string& notes = "") {
  return {{"id", nullptr}, {"name", name}, {"trade", "Civil"}, {"contact", ""}, {"phone", ""},
          {"email", ""},   {"crNo", ""},   {"vatNo", ""},      {"rating", 3},   {"notes", notes}};
}

TEST_F(ArgumentTextsTest, TextsBreakingTheRuleAreRefusedAndNothingIsStored) {
  const int32_t source = create_project("SRC");
  const std::string nul("A\0B", 3);
  const std::string megabyte(1 << 20, 'x');
  JsonIn nested_member = project_input("P-2");
  nested_member["client"] = std::string("Client\0", 7);
  const int32_t item = add_item({.bill = bill, .ref = "1.1"});
  // The same input as the array of its fields, as a record may be sent.
  const JsonIn as_array = {root_node,
                           "A\x01"
                           "B",
                           "N",
                           "",
                           "",
                           "",
                           "SAR",
                           "active",
                           "remeasured",
                           nullptr,
                           nullptr};
  const auto cell = [&](const char* field, const char* value) {
    return JsonIn{{"projectId", project},
                  {"version", version()},
                  {"edits", {{{"itemId", item}, {"field", field}, {"value", value}}}}};
  };
  JsonIn numbered = subcontractor("Acme");
  numbered["crNo"] =
      "1\x01"
      "2";
  JsonIn contact = subcontractor("Acme");
  contact["contact"] = "Omar\u0085";
  const std::string line(201, 'x');
  const auto with = [](JsonIn record, const char* key, const std::string& value) {
    record[key] = value;
    return record;
  };
  const auto project_with = [&](const char* key, const std::string& value) {
    return JsonIn{{"input", with(project_input("P-9"), key, value)}};
  };
  const auto update_with = [&](const char* key, const std::string& value) {
    return JsonIn{{"id", project}, {"version", version()}, {"input", with(project_input("S-1"), key, value)}};
  };
  // A certified application takes payments; a draft certificate takes values.
  const int32_t certified = insert(
      "INSERT INTO periods (uuid, project_id, no, cutoff, status, created_at, updated_at) "
      "VALUES (?1, ?2, 1, '2025-01-31', 'certified', ?3, ?3)",
      new_ulid(), project, now_timestamp());
  const int32_t sc = add_subcontract({});
  const int32_t cert = add_cert(sc, {});
  const auto payment = [&](const std::string& reference) {
    return JsonIn{{"periodId", certified},
                  {"version", version()},
                  {"date", "2025-02-10"},
                  {"amount", "10"},
                  {"reference", reference}};
  };
  const auto expense = [&](const char* key, const std::string& value) {
    JsonIn row = {{"id", nullptr},    {"itemId", nullptr},    {"costCategory", "labour"}, {"description", "Hire"},
                  {"vendor", "Acme"}, {"docRef", "INV-1"},    {"date", "2025-01-10"},     {"budget", nullptr},
                  {"actual", "10"},   {"remaining", nullptr}, {"status", "draft"}};
    row[key] = value;
    return JsonIn{{"projectId", project}, {"version", version()}, {"expense", row}};
  };
  const auto subcontract = [&](const char* key, const std::string& value) {
    JsonIn terms = {{"id", nullptr},
                    {"subcontractorId", add_subcontractor("Beta")},
                    {"ref", "SC-002"},
                    {"package", "Piling"},
                    {"value", nullptr},
                    {"retentionPct", "0"},
                    {"retentionLimitPct", "0"},
                    {"advancePct", "0"},
                    {"recoveryPct", "0"},
                    {"vatPct", "0"},
                    {"payDays", 30},
                    {"mosPct", "0"},
                    {"status", "active"}};
    terms[key] = value;
    return JsonIn{{"projectId", project}, {"version", version()}, {"subcontract", terms}};
  };
  const auto position = [&](const std::string& title) {
    return JsonIn{
        {"projectId", project},
        {"version", version()},
        {"position", {{"id", nullptr}, {"title", title}, {"unit", "day"}, {"rate", "100"}, {"itemId", nullptr}}}};
  };
  const auto bill_rule = [&](const char* prefix, const char* separator) {
    const JsonIn rule = {{"prefix", prefix}, {"separator", separator}, {"digits", 3}, {"start", 1}, {"step", 1}};
    return JsonIn{{"billId", bill},
                  {"version", version()},
                  {"bill",
                   {{"no", "1"},
                    {"name", "Bill 1"},
                    {"kind", "measured"},
                    {"pay", nullptr},
                    {"methodOfMeasurement", ""},
                    {"notes", ""},
                    {"rule", rule}}}};
  };
  const JsonIn replace_ref = {{"projectId", project},
                              {"version", version()},
                              {"request",
                               {{"find", "1.1"},
                                {"replace", "Z\nZ"},
                                {"fields", JsonIn::array({"ref"})},
                                {"matchCase", false},
                                {"wholeCell", true},
                                {"itemIds", JsonIn::array()}}}};
  // A rule stored before its texts were checked, or brought in by a file.
  exec("INSERT INTO boq_id_rules (bill_id, prefix, separator, digits, start, step) VALUES (" + std::to_string(bill) +
       ", 'B' || char(1), '-', 3, 1, 1)");
  const auto concern = [&](const std::string& key) {
    return JsonIn{{"projectId", project},
                  {"version", version()},
                  {"kind", "concerns"},
                  {"id", nullptr},
                  {"values", {{key, "hello"}}}};
  };
  struct Case {
    const char* name;
    const char* command;
    JsonIn args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a record sent as an array",
       "create_project",
       {{"input", as_array}},
       "Project code contains a control character."},
      {"a C1 control in a code",
       "create_project",
       {{"input", project_input("A\u0085B")}},
       "Project code contains a control character."},
      {"a cell edit of a reference", "edit_boq_cells", cell("ref", "9.\x01Z"), "BOQ ID contains a control character."},
      {"a cell edit of a unit", "edit_boq_cells",
       cell("unit",
            "m\x07"
            "2"),
       "Unit contains a control character."},
      {"a number", "save_subcontractor", {{"subcontractor", numbered}}, "CR number contains a control character."},
      {"a payment's reference", "add_payment", payment("TT\x01\u0085X"), "Reference contains a control character."},
      {"a project's client", "create_project", project_with("client", "Acme\x01"),
       "Client contains a control character."},
      {"an expense's vendor", "save_expense", expense("vendor", "Acme\x7f"), "Vendor contains a control character."},
      {"a subcontractor's contact",
       "save_subcontractor",
       {{"subcontractor", contact}},
       "Contact contains a control character."},
      {"a package stored untrimmed", "save_subcontract", subcontract("package", "\tPiling"),
       "Package contains a control character."},
      {"a position's title", "save_position", position("Fore\x01man"), "Position title contains a control character."},
      {"a reference made by find and replace", "find_replace_boq", replace_ref, "BOQ ID contains a control character."},
      {"a numbering rule's prefix", "update_bill", bill_rule("B\x01", "-"), "Prefix contains a control character."},
      {"a numbering rule's separator", "update_bill", bill_rule("B", "\x02"),
       "Separator contains a control character."},
      {"a renumbering by a stored rule",
       "renumber_bill",
       {{"projectId", project}, {"version", version()}, {"billId", bill}},
       "Prefix contains a control character."},
      {"a NUL in a map's key", "save_dashboard_input", concern(std::string("te\0xt", 5)),
       "Values contains a NUL character."},
      {"a project's client past its bound", "create_project", project_with("client", line),
       "Client is too long (200 characters at most)."},
      {"a project's contractor past its bound", "update_project", update_with("contractor", line),
       "Contractor is too long (200 characters at most)."},
      {"a payment's reference past its bound", "add_payment", payment(line),
       "Reference is too long (200 characters at most)."},
      {"a certificate's reference past its bound",
       "set_sc_cert_values",
       {{"id", cert}, {"version", version()}, {"mos", "0"}, {"ded", "0"}, {"dedNote", ""}, {"reference", line}},
       "Reference is too long (200 characters at most)."},
      {"an expense's vendor past its bound", "save_expense", expense("vendor", line),
       "Vendor is too long (200 characters at most)."},
      {"an expense's document past its bound", "save_expense", expense("docRef", line),
       "Doc ref is too long (200 characters at most)."},
      {"a package past its bound", "save_subcontract", subcontract("package", line),
       "Package is too long (200 characters at most)."},
      {"a subcontract's reference past its bound", "save_subcontract", subcontract("ref", line),
       "Subcontract reference is too long (200 characters at most)."},
      {"a position's title past its bound", "save_position", position(line),
       "Position title is too long (200 characters at most)."},
      {"a NUL in a code", "create_project", {{"input", project_input(nul)}}, "Project code contains a NUL character."},
      {"a NUL in a nested free text", "create_project", {{"input", nested_member}}, "Client contains a NUL character."},
      {"DEL in a name",
       "add_eps_node",
       {{"parentId", root_node}, {"name", "Site\x7f"}},
       "Name contains a control character."},
      {"a line break in a code",
       "create_project",
       {{"input", project_input("P\n3")}},
       "Project code contains a control character."},
      {"a subcontractor name past its own bound",
       "save_subcontractor",
       {{"subcontractor", subcontractor(std::string(201, 'n'))}},
       "Subcontractor name is too long (200 characters at most)."},
      {"long notes",
       "save_subcontractor",
       {{"subcontractor", subcontractor("Acme", std::string(20001, 'n'))}},
       "Notes is too long (20000 characters at most)."},
      {"a copy's code as long as a new project's may be",
       "copy_project",
       {{"id", source}, {"code", std::string(41, 'C')}, {"name", "Copy"}},
       "Project code is too long (40 characters at most)."},
      {"a copy's megabyte code",
       "copy_project",
       {{"id", source}, {"code", megabyte}, {"name", "Copy"}},
       "Project code is too long (200 characters at most)."},
      {"a copy's name",
       "copy_project",
       {{"id", source}, {"code", "C-1"}, {"name", std::string(201, 'n')}},
       "Project name is too long (200 characters at most)."},
  };
  const std::vector<std::string> tables = {"projects",        "eps_nodes", "subcontractors", "subcontracts",
                                           "period_payments", "expenses",  "positions",      "dash_concerns"};
  std::vector<int64_t> rows;
  for (const auto& t : tables) rows.push_back(count("SELECT COUNT(*) FROM " + t));
  const std::string stamp =
      scalar("SELECT version || '|' || client || contractor FROM projects WHERE id = ?1", project);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Envelope e = call(c.command, c.args);
    EXPECT_EQ(kind_of(e), "invalid");
    EXPECT_EQ(message_of(e), c.message);
  }
  for (size_t t = 0; t < tables.size(); ++t)
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + tables[t]), rows[t]) << tables[t];
  EXPECT_EQ(scalar("SELECT version || '|' || client || contractor FROM projects WHERE id = ?1", project), stamp);
  EXPECT_EQ(scalar("SELECT ref || '|' || unit FROM boq_items WHERE id = ?1", item), "1.1|");
  EXPECT_EQ(scalar("SELECT ref FROM sc_certificates WHERE id = ?1", cert), "");
  EXPECT_EQ(scalar("SELECT unicode(substr(prefix, 2)) || separator FROM boq_id_rules WHERE bill_id = ?1", bill), "1-");
}

TEST_F(ArgumentTextsTest, TypedTextsPass) {
  // A note keeps the line breaks and tabs a paste brings; letters of any
  // script pass, and so does a text at its bound.
  const Envelope e = call("save_subcontractor",
                          {{"subcontractor", subcontractor("\u0634\u0631\u0643\u0629 Acme", "Line one\r\nLine\ttwo")}});
  ASSERT_TRUE(is_ok(e)) << message_of(e);
  EXPECT_EQ(scalar("SELECT notes FROM subcontractors"), "Line one\r\nLine\ttwo");
  JsonIn input = project_input(std::string(40, 'C'), std::string(200, 'n'));
  input["client"] = std::string(200, 'c');
  EXPECT_TRUE(is_ok(call("create_project", {{"input", input}})));
  // A path keeps its own words for a NUL, and a password is never quoted back.
  const Envelope open = call("open_workspace", {{"path", std::string("/tmp/x\0.cvzdb", 13)}});
  EXPECT_EQ(message_of(open), "The path contains a NUL character.");
  EXPECT_EQ(message_of(call("login", {{"username", "admin"}, {"password", std::string("a\0b", 3)}})),
            "Incorrect username or password.");
}

// ---- the roads below the argument reader ----

// The probes of a stored column's rule that the rule refuses, by what they are.
std::map<std::string, std::string> refused_probes(const StoredText& s) {
  std::map<std::string, std::string> out;
  for (const Probe& p : probes_of({"", s.key, s.rule, {}}))
    if (!p.refusal.empty()) out[p.what] = p.value;
  return out;
}
const char* const kProbeKinds[] = {"an overlong text", "ESC", "DEL", "U+0085", "a line break", "U+2028", "U+2029"};

class StoredRowsTest : public CvzFixture {
 protected:
  void SetUp() override {
    CvzFixture::SetUp();
    // A row in every table whose columns a record declares, so the file
    // carries one of each.
    const std::string now = now_timestamp();
    const int32_t bill = add_bill("1");
    add_item({.bill = bill, .ref = "1.1"});
    const int32_t sc = add_subcontract(add_subcontractor("Rebar Co"), "SC-2");
    insert("INSERT INTO subcontract_lines (uuid, subcontract_id, description) VALUES (?1, ?2, 'Line')", new_ulid(), sc);
    const int32_t package = insert(
        "INSERT INTO quote_packages (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Steel', ?3, ?3)",
        new_ulid(), project, now);
    insert("INSERT INTO quote_suppliers (package_id, name) VALUES (?1, 'Rebar Co')", package);
    insert(
        "INSERT INTO register_rows (uuid, project_id, register, ref, created_at, updated_at) "
        "VALUES (?1, ?2, 'risk', 'R-1', ?3, ?3)",
        new_ulid(), project, now);
    const int32_t type = insert(
        "INSERT INTO code_types (uuid, project_id, name, created_at, updated_at) VALUES (?1, ?2, 'Zone', ?3, ?3)",
        new_ulid(), project, now);
    insert("INSERT INTO code_values (uuid, type_id, code, created_at, updated_at) VALUES (?1, ?2, 'Z1', ?3, ?3)",
           new_ulid(), type, now);
  }
  // The file's table a column is carried in.
  static TableData* file_table(CvzSnapshot& snap, const std::string& table) {
    if (table == "projects") return &snap.project;
    const auto it = snap.tables.find(table);
    return it == snap.tables.end() ? nullptr : &it->second;
  }
  static bool carries(const TableData& t, const std::string& column) {
    return std::find(t.columns.begin(), t.columns.end(), column) != t.columns.end();
  }
};

// Every text column a record declares, brought by a project file (imported
// as a new project, and merged into the project it came from) with each
// value its rule refuses: never stored as sent, and mended with a warning
// naming the field. The code and the name of an imported project are the
// import's own arguments, held by the reader, and the file's are not read.
TEST_F(StoredRowsTest, ProjectFilesHoldEveryRowToItsRecordsRules) {
  const CvzSnapshot clean = snapshot();
  size_t columns = 0;
  int n = 0;
  for (const char* kind : kProbeKinds) {
    SCOPED_TRACE(kind);
    for (const bool merge : {false, true}) {
      SCOPED_TRACE(merge ? "merged" : "imported");
      CvzSnapshot snap = clean;
      struct Sent {
        const StoredText* column;
        std::string value;
      };
      std::vector<Sent> sent;
      for (const StoredText& s : stored_texts()) {
        TableData* t = file_table(snap, s.table);
        ASSERT_NE(t, nullptr) << s.table;
        if (!carries(*t, s.column)) continue;  // a figure stored scaled, say
        ASSERT_FALSE(t->rows.empty()) << s.table;
        const auto probes = refused_probes(s);
        const auto probe = probes.find(kind);
        if (probe == probes.end()) continue;           // a note's line break is no fault
        if (merge && s.table == "projects") continue;  // a merge keeps the project's own row
        cell(*t, 0, s.column) = probe->second;
        // A subcontractor the workspace holds already is taken as it
        // stands: the file's is made one the workspace does not know.
        if (s.table == "subcontractors") cell(*t, 0, "uuid") = new_ulid();
        // Newer than the project's row, and than the last merge's.
        if (merge && carries(*t, "updated_at"))
          cell(*t, 0, "updated_at") = "2999-01-01T00:00:" + std::to_string(10 + n) + "+00:00";
        sent.push_back({&s, probe->second});
      }
      ++n;
      const Envelope e =
          merge ? merge_file(save(snap, "m.cvz"), {}) : import_file(save(snap), "T-" + std::to_string(n));
      ASSERT_TRUE(is_ok(e)) << message_of(e);
      const std::string warnings = e.value["warnings"].dump();
      for (const Sent& x : sent) {
        const StoredText& s = *x.column;
        SCOPED_TRACE(s.table + "." + s.column);
        ++columns;
        EXPECT_EQ(count("SELECT COUNT(*) FROM " + s.table + " WHERE " + s.column + " = ?1", x.value), 0);
        if (s.table == "projects" && (s.column == "code" || s.column == "name")) continue;
        const std::string label = s.label();
        // The row by its label, or as a row of its table when it has none.
        const std::vector<std::string> places = {label + " of the project ", label + " of " + s.table + " ",
                                                 label + " of a row of " + s.table + " "};
        const bool named = std::any_of(places.begin(), places.end(),
                                       [&](const std::string& p) { return warnings.find(p) != std::string::npos; });
        if (!merge || carries(*file_table(snap, s.table), "updated_at")) {
          EXPECT_TRUE(named) << warnings.substr(0, 300);
        }
      }
    }
  }
  EXPECT_GT(columns, 0u);
}

// A file's texts are shown without what would break a line or a terminal.
TEST_F(StoredRowsTest, AFilesInformationShowsNoControlCharacter) {
  CvzSnapshot snap = snapshot();
  cell(snap.project, 0, "name") = "Evil\x1b[31m name\nline2";
  const auto info = call("read_cvz_info", {{"path", save(snap).string()}});
  ASSERT_TRUE(is_ok(info)) << message_of(info);
  EXPECT_EQ(info.value["name"], "Evil[31m nameline2");
}

class CellRoadsTest : public BoqWorkbookFixture {
 protected:
  void SetUp() override {
    BoqWorkbookFixture::SetUp();
    const int32_t bill = add_bill("1");
    item = add_item({.bill = bill, .ref = "1.1", .description = "Excavate"});
    other = add_item({.bill = bill, .ref = "2.0", .description = "Backfill"});
  }
  std::string rows_of_items() {
    return scalar(
        "SELECT group_concat(ref || '|' || description || '|' || unit || '|' || section || '|' || remarks || '|' || "
        "activity_code || '|' || updated_at, ';') FROM boq_items");
  }
  int32_t item = 0, other = 0;
};

// Find and replace and an edited workbook write item cells with texts no
// argument reader saw: each value an item column's rule refuses is refused
// in words, the workbook's beside its row, and nothing is written.
TEST_F(CellRoadsTest, FindAndReplaceAndWorkbookUpdatesHoldCellsToTheirRules) {
  const std::vector<std::string> headings = {"BOQ ID", "Description", "Unit",    "Qty",
                                             "Rate",   "Amount",      "Remarks", "Corvane item key (do not edit)"};
  const std::map<std::string, size_t> workbook_column = {{"ref", 0}, {"description", 1}, {"unit", 2}, {"remarks", 6}};
  size_t probes = 0;
  for (const StoredText& s : stored_texts()) {
    if (s.table != "boq_items") continue;
    const std::string& key = s.key;
    for (const auto& [what, value] : refused_probes(s)) {
      SCOPED_TRACE(s.column + ": " + what);
      ++probes;
      const std::string label = s.label();
      // The replacement is a note to the reader: a line break and a long text reach the cells.
      insert("UPDATE boq_items SET " + s.column + " = 'ZQX' WHERE id = ?1", item);
      const std::string kept = rows_of_items();
      const JsonIn request = {{"find", "ZQX"},     {"replace", value},   {"fields", {key}},
                              {"matchCase", true}, {"wholeCell", false}, {"itemIds", JsonIn::array()}};
      const Envelope replaced =
          call("find_replace_boq", {{"projectId", project}, {"version", version()}, {"request", request}});
      EXPECT_EQ(kind_of(replaced), "invalid") << message_of(replaced);
      EXPECT_EQ(rows_of_items(), kept);

      const auto at = workbook_column.find(s.column);
      if (at == workbook_column.end()) continue;  // the workbook carries no such column
      // A sound row beside the bad one: the preview lists its cells and
      // finds the bad row where it stands; the update is refused naming it.
      std::vector<Value> row = {"1.1", "Excavate", "", 0.0, 0.0, 0.0, "", key_of(item)};
      row[at->second] = value;
      const std::vector<Value> sound = {"2.1", "Backfill", "", 0.0, 0.0, 0.0, "", key_of(other)};
      const auto path = file("edited.xlsx");
      write_edited(path, headings, {row, sound});
      const Envelope preview = call("preview_boq_updates", {{"projectId", project}, {"path", path.string()}});
      ASSERT_TRUE(is_ok(preview)) << message_of(preview);
      EXPECT_EQ(preview.value["edits"],
                Json::parse(R"([{"itemId":)" + std::to_string(other) + R"(,"field":"ref","value":"2.1"}])"));
      ASSERT_EQ(preview.value["findings"].size(), 1u) << preview.value.dump();
      EXPECT_EQ(preview.value["findings"][0]["row"], 3);
      EXPECT_NE(preview.value["findings"][0]["text"].get<std::string>().find(label), std::string::npos);
      const Envelope e = import_updates(path);
      EXPECT_EQ(kind_of(e), "invalid") << message_of(e);
      EXPECT_EQ(message_of(e).rfind("Row 3 of the sheet ", 0), 0u) << message_of(e);
      EXPECT_NE(message_of(e).find(label), std::string::npos) << message_of(e);
      EXPECT_EQ(rows_of_items(), kept);
    }
  }
  EXPECT_GT(probes, 0u);
  EXPECT_EQ(batches(), 0);
}

}  // namespace
}  // namespace corvane::testing
