// Every kind of record that links to a BoQ item against the item's deletion,
// one row per kind of the one list of links: the delete question counts it;
// afterwards the window's item choices (which its list and its form name the
// item by) hold the item marked deleted, the window's read keeps the link,
// the report that names items marks it, and the record read back saves
// unchanged with its link.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "repo/common/item_links.h"
#include "support/measurement_fixture.h"
#include "support/report_calls.h"
#include "util/clock.h"
#include "util/ulid.h"

namespace corvane::testing {
namespace {

// Holds the short cuts both tests use to look a record up in a list, run a read command and take
// the id of a new record. Their expectations are not fatal, so after a failed call the test goes
// on with a null, a 0 or whatever value the envelope held, and the callers assert on what they go
// on to use.
class ItemLinksTest : public ReportCalls<MeasurementFixture> {
 protected:
  // The record of `list` (an array) whose `key` is `id`; null when none is.
  static Json find(const Json& list, int32_t id, const char* key = "id") {
    // The first match wins. A const element is indexed here, so every record of the list must have
    // the key; a null list has no elements and falls through to the null below.
    for (const auto& r : list)
      if (r[key] == id) return r;
    // Null rather than an exception lets a caller say in its own words that the record is no
    // longer listed.
    return Json();
  }
  Json read(const std::string& command, JsonIn args) {
    auto r = call(command, std::move(args));
    // A fatal assertion needs a function that returns nothing, so a refused read is recorded here
    // and the value still goes back to the caller.
    EXPECT_TRUE(is_ok(r)) << command << ": " << message_of(r);
    return r.value;
  }
  int32_t made(const Envelope& r, const std::string& what) {
    EXPECT_TRUE(is_ok(r)) << what << ": " << message_of(r);
    // 0 stands for no id: a refused command or a value that is no integer gives 0, which the loop
    // over the kinds turns into a fatal failure before the record is used.
    return is_ok(r) && r.value.is_number_integer() ? r.value.get<int32_t>() : 0;
  }
  // Whether any cell of any table of the report reads `text`.
  bool report_shows(const std::string& key, const std::string& text) {
    const Json doc = report_doc(key);
    // Blocks without rows are passed over first, because indexing a missing key of a const value
    // is not allowed. A cell must equal the whole text, so a reference with more words around it
    // in the same cell does not count as shown.
    for (const auto& block : doc["blocks"]) {
      if (!block.contains("rows")) continue;
      for (const auto& row : block["rows"])
        for (const auto& cell : row)
          if (cell == text) return true;
    }
    return false;
  }
};

// How one kind of record is made on an item, read back by its window and
// saved as read.
struct LinkCase {
  const char* links_key;  // its count in the delete question
  // Runs while the item is still live and returns the id that read is later given; 0 fails the
  // test.
  std::function<int32_t(int32_t item)> make;
  std::function<Json(int32_t id)> read;              // the record as its window reads it
  // A row with a save must also name its link, since the reading after the save looks the item up
  // by this key without testing it for null.
  const char* link;                                  // the record's key that holds the item; none when it shows none
  std::function<Envelope(const Json& record)> save;  // none when the record is not saved as read
  const char* report = nullptr;                      // the report naming the item, when one does
  // Empty means the item is added with no basis at all. Rows that need only a check still fill in
  // the report and the basis before it, as the fields are set by position.
  std::string basis{};                               // the item's valuation basis, when the kind needs one
  // What else the record read after the deletion must show.
  std::function<void(const Json& record, const std::string& ref)> check{};
};

// Runs in three stages: the table of rows is filled, one item and one record are made for each
// source in the list, and all items are then deleted in one call before anything is read back. The
// last part looks at figures that the deletion could have changed: the milestone schedule, the
// sums statement and the dashboard.
TEST_F(ItemLinksTest, EveryKindOfLinkNamesTheDeletedItemAndSavesUnchanged) {
  const std::string now = now_timestamp();
  const int32_t subcontractor =
      insert("INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Steel Co', ?2, ?2)",
             new_ulid(), now);
  const int32_t subcontract = insert(
      "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'SC-1', ?4, ?4)",
      new_ulid(), project, subcontractor, now);
  // This variation takes the ordinary line of the variation lines row through the command. The
  // approved one below is kept apart for the record of an item that a variation created.
  const int32_t variation = insert(
      "INSERT INTO variations (uuid, project_id, ref, title, date, created_at, updated_at) "
      "VALUES (?1, ?2, 'VO-1', 'Extra', '2025-03-01', ?3, ?3)",
      new_ulid(), project, now);
  // Inserted as approved straight away, so the test needs no approval step, which could create
  // items of its own.
  const int32_t approved = insert(
      "INSERT INTO variations (uuid, project_id, ref, title, date, status, approved_date, created_at, updated_at) "
      "VALUES (?1, ?2, 'VO-2', 'Approved', '2025-03-01', 'approved', '2025-03-02', ?3, ?3)",
      new_ulid(), project, now);
  // The version is asked for at the moment of each call, here and in the rows below, because the
  // writes before it may have raised it.
  const int32_t package =
      made(call("save_quote_package",
                {{"projectId", project},
                 {"version", version()},
                 {"input",
                  {{"id", nullptr}, {"name", "Steel"}, {"notes", ""}, {"status", "open"}, {"recommended", nullptr}}}}),
           "package");

  // Keyed by kind, so the rows may stand in any order; the list of sources decides the order in
  // which they run. The functions capture the ids above by reference and are called only inside
  // this test, while those ids still exist.
  std::map<ItemLinkKind, LinkCase> cases;
  cases[ItemLinkKind::Expenses] = {"expenses",
                                   [&](int32_t it) {
                                     return new_expense({{"itemId", it}});
                                   },
                                   [&](int32_t id) { return find(expenses(), id); }, "itemId",
                                   [&](const Json& r) { return save_expense(r); }};
  cases[ItemLinkKind::InspectionRequests] = {"inspectionRequests",
                                             [&](int32_t it) {
                                               return new_ir({{"itemId", it}});
                                             },
                                             [&](int32_t id) { return find(irs(), id); },
                                             "itemId",
                                             [&](const Json& r) { return save_ir(r); },
                                             "irs"};
  cases[ItemLinkKind::MeasurementSheets] = {"measurementSheets",
                                            [&](int32_t it) { return new_sheet(sheet(it)); },
                                            [&](int32_t id) { return find(sheets(), id); },
                                            "itemId",
                                            [&](const Json& r) { return save_sheet(r); },
                                            "sheets"};
  // The positions are read through the attendance window of one month, so the month here only
  // selects the window and is not part of the link.
  cases[ItemLinkKind::Positions] = {
      "positions", [&](int32_t it) { return made(save_position(position("Foreman", "450", "day", it)), "position"); },
      [&](int32_t id) {
        return find(read("attendance_month", {{"projectId", project}, {"month", "2025-03"}})["positions"], id);
      },
      "itemId", [&](const Json& r) { return save_position(r); }};
  cases[ItemLinkKind::Milestones] = {
      "milestones",
      [&](int32_t it) {
        // No value is given for the milestone. The schedule at the end of the test therefore shows
        // what the item itself is worth, 1 x 1000.
        const JsonIn m = {
            {"no", "M1"}, {"description", "Frame"}, {"itemId", it}, {"evidence", ""}, {"evidenceRef", ""}};
        return made(call("save_milestone", {{"projectId", project}, {"version", version()}, {"milestone", m}}),
                    "milestone");
      },
      [&](int32_t id) {
        return find(read("list_milestones", {{"projectId", project}}), id);
      },
      "itemId",
      [&](const Json& r) {
        return call("save_milestone", {{"projectId", project}, {"version", version()}, {"milestone", r}});
      },
      "milestones"};
  cases[ItemLinkKind::EngineeringStages] = {
      "engineeringStages",
      [&](int32_t it) {
        // A stage's item is the engineering bill's own to set.
        return insert(
            "INSERT INTO eng_stages (uuid, project_id, name, share_pct_s, boq_item_id, created_at, updated_at) "
            "VALUES (?1, ?2, 'Design', 1000000, ?3, ?4, ?4)",
            new_ulid(), project, it, now);
      },
      [&](int32_t id) {
        return find(read("get_eng", {{"projectId", project}, {"cutoff", nullptr}})["stages"], id);
      },
      "boqItemId",
      [&](const Json& r) {
        // The stage goes back exactly as read, with the deleted item's id still in it. The command
        // must accept that id as the link already stored, though the link was first written by
        // SQL.
        return call("save_stage", {{"projectId", project}, {"version", version()}, {"stage", r}});
      }};
  cases[ItemLinkKind::SubcontractLines] = {
      "subcontractLines",
      [&](int32_t it) {
        // The sub-item code S1 is set so that the certificate's reference has a second part: for
        // item H2.7 it reads "H2.7 (deleted) / S1".
        const JsonIn line = {{"id", nullptr},     {"boqItemId", it},     {"subItemCode", "S1"},
                             {"description", ""}, {"unit", ""},          {"qty", nullptr},
                             {"rate", nullptr},   {"splitPct", nullptr}, {"splitQty", nullptr}};
        return made(call("save_sc_line", {{"subcontractId", subcontract}, {"version", version()}, {"line", line}}),
                    "subcontract line");
      },
      [&](int32_t id) {
        return find(read("get_subcontract", {{"id", subcontract}})["lines"], id);
      },
      "boqItemId",
      [&](const Json& l) {
        // What the line's form sends back: its fields as read.
        const JsonIn line = {{"id", l["id"]},
                             {"boqItemId", l["boqItemId"]},
                             {"subItemCode", l["subItemCode"]},
                             {"description", l["description"]},
                             {"unit", l["unit"]},
                             {"qty", l["qty"]},
                             {"rate", l["rate"]},
                             {"splitPct", l["splitPct"]},
                             {"splitQty", l["splitQty"]}};
        // The version is read here and not kept from earlier, because this row's check starts a
        // certificate between the reading of the line and its saving.
        return call("save_sc_line", {{"subcontractId", subcontract}, {"version", version()}, {"line", line}});
      },
      nullptr,
      "",
      [&](const Json& l, const std::string& ref) {
        // The certificate names the line's item marked and takes no
        // quantities for it in the window.
        const auto cert =
            call("start_sc_cert", {{"subcontractId", subcontract}, {"version", version()}, {"cutoff", "2025-03-31"}});
        // A fatal assertion in this function leaves only the function: the loop then goes on to
        // save the line and to the next kind.
        ASSERT_TRUE(is_ok(cert)) << message_of(cert);
        // The certificate's lines are searched by lineId, which holds the id of the subcontract
        // line and so leads back to the record under test.
        const Json line = find(read("get_sc_cert", {{"id", cert.value}})["lines"], l["id"], "lineId");
        ASSERT_FALSE(line.is_null());
        EXPECT_EQ(line["reference"], ref + " (deleted) / S1");
        EXPECT_TRUE(line["deleted"].get<bool>());
        // Nor by command: the write refuses in words and stores nothing.
        const int32_t before = version();
        // Read after the certificate was started, so the comparison below measures the refused
        // write alone.
        const auto typed =
            call("set_sc_cert_quantities", {{"id", cert.value},
                                            {"version", before},
                                            {"edits", {{{"lineId", l["id"]}, {"qtyCum", "1"}, {"thisQty", nullptr}}}}});
        EXPECT_EQ(message_of(typed), "BOQ item " + ref + " was deleted.");
        // An unchanged version alone would not show that no row was written, so the stored
        // quantities of this certificate are counted too.
        EXPECT_EQ(count("SELECT COUNT(*) FROM sc_certificate_quantities WHERE cert_id = ?1", cert.value.get<int32_t>()),
                  0);
        EXPECT_EQ(version(), before);
      }};
  cases[ItemLinkKind::RateAnalyses] = {
      "rateAnalyses",
      [&](int32_t it) {
        return made(call("new_rate_analysis",
                         {{"projectId", project}, {"version", version()}, {"itemId", it}, {"copyFrom", nullptr}}),
                    "rate analysis");
      },
      [&](int32_t id) {
        return find(read("list_rate_analyses", {{"projectId", project}}), id);
      },
      "itemId",
      [&](const Json& r) {
        // The list row does not supply all that the save needs, so title, markup and notes come
        // from the analysis read on its own. The save sends no item id; reading the list again
        // afterwards shows whether the link survived.
        const Json d = read("get_rate_analysis", {{"id", r["id"]}});
        return call("save_rate_analysis", {{"id", r["id"]},
                                           {"version", version()},
                                           {"title", d["row"]["title"]},
                                           {"markupPct", d["markupPct"]},
                                           {"notes", d["notes"]}});
      },
      "rate_analyses"};
  cases[ItemLinkKind::QuotationLines] = {
      "quotationLines",
      [&](int32_t it) {
        // The command's answer is used only to see that it succeeded. The line's id is looked up
        // by its item, which is unambiguous because each kind gets an item of its own.
        made(call("add_quote_items", {{"packageId", package}, {"version", version()}, {"itemIds", {it}}}), "lines");
        return std::stoi(scalar("SELECT id FROM quote_lines WHERE item_id = ?1", it));
      },
      [&](int32_t id) {
        return find(read("get_quote_package", {{"id", package}})["lines"], id);
      },
      "itemId",
      [&](const Json& l) {
        // The whole line is sent as read, so the deleted item's id travels back in it and has to
        // pass as the stored link.
        return call("save_quote_line", {{"packageId", package}, {"version", version()}, {"line", l}});
      }};
  cases[ItemLinkKind::SumInstructions] = {
      "sumInstructions",
      [&](int32_t it) {
        // An instruction needs a sum item, hence the basis "ps" at the end of this row. The amount
        // returns in the statement checked at the end of the test: 1200.00 instructed against an
        // allowance of 0.00 leaves -1200.00.
        const JsonIn in = {{"id", nullptr},          {"itemId", it},        {"ref", "PSI-1"}, {"date", "2025-03-01"},
                           {"description", "Gates"}, {"amount", "1200.00"}, {"qty", nullptr}};
        return made(call("save_instruction", {{"projectId", project}, {"version", version()}, {"instruction", in}}),
                    "instruction");
      },
      [&](int32_t id) {
        return find(read("list_instructions", {{"projectId", project}}), id);
      },
      "itemId",
      [&](const Json& r) {
        return call("save_instruction", {{"projectId", project}, {"version", version()}, {"instruction", r}});
      },
      "ps_statement",
      "ps"};
  cases[ItemLinkKind::VariationLines] = {
      "variationLines",
      [&](int32_t it) {
        // An omission of part of the item. As with the other kinds, the line is later returned
        // whole, including the fields that are null here.
        const JsonIn line = {
            {"id", nullptr}, {"boqItemId", it}, {"itemRef", nullptr}, {"description", ""},       {"unit", ""},
            {"qty", "2"},    {"rate", "0"},     {"mode", "omit"},     {"originalRate", nullptr}, {"amount", "0"}};
        return made(call("save_vo_line", {{"variationId", variation}, {"version", version()}, {"line", line}}),
                    "variation line");
      },
      [&](int32_t id) {
        return find(read("get_variation", {{"id", variation}})["lines"], id);
      },
      "boqItemId",
      [&](const Json& l) {
        return call("save_vo_line", {{"variationId", variation}, {"version", version()}, {"line", l}});
      },
      "vo_detail"};
  cases[ItemLinkKind::VariationItems] = {
      "variationItems",
      [&](int32_t it) {
        // The item an approved variation's line went into the BoQ as.
        return insert(
            "INSERT INTO variation_items (uuid, variation_id, description, qty_s, rate_s, mode, created_item_id) "
            "VALUES (?1, ?2, 'Extra', 10000, 10000000, 'add', ?3)",
            new_ulid(), approved, it);
      },
      [&](int32_t) {
        // The id of the inserted row is not used: the window shows this link only through the
        // register's row for the approved variation. That is why the row has neither a link key
        // nor a save, and is judged by its check alone.
        return find(read("list_variations", {{"projectId", project}}), approved);
      },
      nullptr,
      nullptr,
      nullptr,
      "",
      [&](const Json& row, const std::string&) {
        EXPECT_TRUE(row["integrated"].get<bool>());
        // The value is a count, not a flag: the variation created one item, and that one is
        // deleted.
        EXPECT_EQ(row["createdDeleted"], 1) << "the register does not say the item was deleted";
      }};
  cases[ItemLinkKind::TimeDistribution] = {
      "timeDistribution",
      [&](int32_t it) {
        // The months are parsed from text because a braced list of pairs that begin with a string
        // would become a JSON object, while the command is given an array of pairs.
        const auto set = call("set_distribution", {{"projectId", project},
                                                   {"version", version()},
                                                   {"target", {{"billId", nullptr}, {"itemId", it}}},
                                                   {"pct", JsonIn::parse(R"([["2025-03","100"]])")}});
        EXPECT_TRUE(is_ok(set)) << message_of(set);
        // A distribution is stored as rows of its item, one for the single month set here; the
        // lowest id stands for the whole of it.
        return std::stoi(scalar("SELECT MIN(id) FROM time_distribution WHERE item_id = ?1", it));
      },
      [&](int32_t id) {
        // The window lists one row per item, not per stored month, so the stored id is first
        // turned back into its item. This query runs after the deletion too and so relies on the
        // stored months still being there.
        return find(read("get_distribution", {{"projectId", project}})["rows"],
                    std::stoi(scalar("SELECT item_id FROM time_distribution WHERE id = ?1", id)), "itemId");
      },
      "itemId",
      nullptr,
      nullptr,
      "",
      [&](const Json& row, const std::string& ref) {
        // Its months stay, marked, worth nothing: the item is out of the BoQ.
        EXPECT_EQ(row["label"], ref + " (deleted) Item " + ref);
        // The item was worth 1 x 1000 before the deletion, so 0.00 shows that the value was
        // dropped while the 100 percent of its month was kept.
        EXPECT_EQ(row["amount"], "0.00");
        EXPECT_EQ(row["pct"].dump(), R"(["100"])");
        EXPECT_TRUE(row["deleted"].get<bool>());
      }};

  // One item and one record of every kind of the list: a kind added to the
  // list without its row here fails.
  const int32_t bill = add_bill(Bill{.no = "H2"});
  // Joins a source and its row with the ids made for them. Both pointers stay good for the whole
  // test: the list outlives it, and the map gets no rows after this point and does not move those
  // it has.
  struct Made {
    const ItemLinkSource* source;
    const LinkCase* c;
    int32_t item = 0, record = 0;
    std::string ref;
  };
  std::vector<Made> all;
  std::vector<int32_t> items;
  for (const ItemLinkSource& source : kItemLinkSources) {
    const auto it = cases.find(source.kind);
    ASSERT_NE(it, cases.end()) << "no row for the kind linked from " << source.live_links;
    Made m{&source, &it->second, 0, 0, {}};
    // Numbered by position in the list, from H2.1 on. The statement and the dashboard below spell
    // out H2.10 for the sum, so that kind has to stay the tenth source; one put in before it means
    // changing those texts.
    m.ref = "H2." + std::to_string(all.size() + 1);
    // Quantity 1 at rate 1000 gives every item the value 1000.00 that the milestone schedule is
    // checked for. The description repeats the reference, so the distribution's label can be
    // worked out from it.
    m.item = add_item({.bill = bill,
                       .ref = m.ref,
                       .qty = "1",
                       .rate = "1000",
                       .basis = m.c->basis.empty() ? std::optional<std::string>() : m.c->basis,
                       .sort = static_cast<int32_t>(all.size()),
                       .description = "Item " + m.ref});
    m.record = m.c->make(m.item);
    // Fatal, since a record that was not made would make every later message about this kind
    // misleading.
    ASSERT_NE(m.record, 0) << m.c->links_key;
    items.push_back(m.item);
    all.push_back(std::move(m));
  }

  // The question before the deletion counts each kind.
  const Json links = read("count_item_links", {{"projectId", project}, {"ids", items}});
  // The same number of keys as sources means the answer holds no kind that the list lacks. All
  // items are asked about together, so a count of 1 for each kind also shows that no record is
  // counted under a second kind.
  ASSERT_EQ(links.size(), kItemLinkSources.size());
  for (const auto& m : all) EXPECT_EQ(links[m.c->links_key], 1) << m.c->links_key;
  // All items go in one call, so each kind below is read in the same state, with every linked item
  // already deleted.
  auto deleted = call("delete_boq_items", {{"projectId", project}, {"version", version()}, {"ids", items}});
  ASSERT_TRUE(is_ok(deleted)) << message_of(deleted);

  for (const auto& m : all) {
    SCOPED_TRACE(m.c->links_key);
    // The choices are asked for by the window named in the source, so the list of sources is
    // tested along with the command: a wrong window there would not offer this item.
    const Json choices =
        read("list_item_choices", {{"projectId", project}, {"window", std::string(enum_text(m.source->window))}});
    const Json choice = find(choices, m.item);
    ASSERT_FALSE(choice.is_null()) << "the window no longer names the item";
    EXPECT_EQ(choice["ref"], m.ref);
    EXPECT_TRUE(choice["deleted"].get<bool>());
    const Json record = m.c->read(m.record);
    ASSERT_FALSE(record.is_null()) << "the window no longer lists the record";
    if (m.c->link) {
      EXPECT_EQ(record[m.c->link], m.item);
    }
    // The check comes before the save, so it sees the record as the deletion left it.
    if (m.c->check) m.c->check(record, m.ref);
    if (m.c->report) {
      // The milestone schedule names the item marked with the milestone's
      // description; its value stays a figure of the money column.
      const std::string shown =
          m.source->kind == ItemLinkKind::Milestones ? "Frame \u2014 " + m.ref + " (deleted)" : m.ref + " (deleted)";
      EXPECT_TRUE(report_shows(m.c->report, shown)) << m.c->report << " shows no \"" << shown << "\"";
    }
    // The variation's created item and the time distribution stop here, as they have nothing that
    // is saved back as read.
    if (!m.c->save) continue;
    const auto saved = m.c->save(record);
    EXPECT_TRUE(is_ok(saved)) << message_of(saved);
    // Read anew from the window, because a save can succeed and still clear the link.
    const Json again = m.c->read(m.record);
    EXPECT_EQ(again[m.c->link], m.item) << "the save lost the link";
  }

  // A milestone pays its item's value, the item deleted or not: the value is
  // a figure of the column and its total.
  const Json schedule = only_table("milestones");
  // Only one milestone was made, so the last cell of its row and the last cell of the total must
  // be the same figure.
  ASSERT_EQ(schedule["rows"].size(), 1u);
  EXPECT_EQ(schedule["rows"][0].back(), "1000.00");
  EXPECT_EQ(schedule["total"].back(), "1000.00");
  // The deleted sum stays on the statement with its instruction, allowing nothing.
  const Json sums = read("list_sums", {{"projectId", project}, {"cutoff", nullptr}});
  // Only the instruction's item was given a sum basis, so it is the single row here.
  ASSERT_EQ(sums.size(), 1u);
  // The text is compared whole, so the order of the keys counts as well as their values. The item
  // is found by using the kind's enum value as an index, which holds only while the enum and the
  // list of sources keep the same order.
  EXPECT_EQ(sums[0].dump(), R"({"itemId":)" +
                                std::to_string(all[static_cast<int>(ItemLinkKind::SumInstructions)].item) +
                                R"(,"ref":"H2.10","description":"Item H2.10","bill":"Bill H2","kind":"ps",)"
                                R"("allowance":"0.00","instructed":"1200.00","balance":"-1200.00","certified":"0.00",)"
                                R"("adjustment":"0.00","check":true,"instructions":1,"deleted":true})");
  // The dashboard's sums name it marked, and count it among no sums over
  // their allowance: it allows nothing.
  const Json dash = read("get_dashboard", {{"projectIds", {project}}, {"cutoff", nullptr}});
  // The name may stand in any block of the section, so the loops only gather whether it was seen
  // and the expectation follows once, after them.
  bool listed = false;
  for (const auto& section : dash["sections"]) {
    if (section["key"] != "ps") continue;
    for (const auto& block : section["blocks"]) {
      if (!block.contains("rows")) continue;
      for (const auto& row : block["rows"]) listed = listed || row[0] == "H2.10 (deleted)";
    }
  }
  EXPECT_TRUE(listed) << "the dashboard's provisional sums do not name the deleted sum marked";
  // With 1200.00 instructed against nothing allowed, a plain comparison would report this sum as
  // exceeded; neither the narrative nor the alerts may do so.
  for (const auto& line : dash["narrative"])
    EXPECT_EQ(line.get<std::string>().find("over their allowance"), std::string::npos) << line;
  for (const auto& alert : dash["alerts"])
    EXPECT_EQ(alert["text"].get<std::string>().find("over allowance"), std::string::npos) << alert;
}

// A record may not take a deleted item anew, whatever its kind: only the
// stored link is kept.
TEST_F(ItemLinksTest, ADeletedItemIsNotTakenAnew) {
  const int32_t bill = add_bill(Bill{.no = "H2"});
  const int32_t live = add_item({.bill = bill, .ref = "H2.1", .qty = "1", .rate = "10"});
  // It has the basis "ps" so that the instruction cases below are refused for its deletion and not
  // for a basis that takes no instructions.
  const int32_t gone = add_item({.bill = bill, .ref = "H2.2", .qty = "1", .rate = "10", .basis = "ps"});
  // The live sum that the stored instruction belongs to before the test tries to move it.
  const int32_t sum = add_item({.bill = bill, .ref = "H2.3", .qty = "1", .rate = "10", .basis = "ps"});
  const std::string now = now_timestamp();
  const int32_t subcontractor = insert(
      "INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'S', ?2, ?2)", new_ulid(), now);
  const int32_t subcontract = insert(
      "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'SC-1', ?4, ?4)",
      new_ulid(), project, subcontractor, now);
  const int32_t variation = insert(
      "INSERT INTO variations (uuid, project_id, ref, title, date, created_at, updated_at) "
      "VALUES (?1, ?2, 'VO-1', 'Extra', '2025-03-01', ?3, ?3)",
      new_ulid(), project, now);
  // A null id adds a line and a stored id changes that line, so one function serves both cases;
  // the two functions below work alike.
  auto sc_line = [&](JsonIn id, int32_t item) {
    const JsonIn line = {{"id", id},   {"boqItemId", item}, {"subItemCode", ""},   {"description", "x"}, {"unit", ""},
                         {"qty", "1"}, {"rate", "1"},       {"splitPct", nullptr}, {"splitQty", nullptr}};
    return call("save_sc_line", {{"subcontractId", subcontract}, {"version", version()}, {"line", line}});
  };
  auto vo_line = [&](JsonIn id, int32_t item) {
    const JsonIn line = {
        {"id", id},   {"boqItemId", item}, {"itemRef", nullptr}, {"description", ""},       {"unit", ""},
        {"qty", "1"}, {"rate", "0"},       {"mode", "omit"},     {"originalRate", nullptr}, {"amount", "0"}};
    return call("save_vo_line", {{"variationId", variation}, {"version", version()}, {"line", line}});
  };
  auto instruction = [&](JsonIn id, int32_t item) {
    const JsonIn in = {{"id", id},          {"itemId", item},   {"ref", "PSI-1"}, {"date", "2025-03-01"},
                       {"description", ""}, {"amount", "1.00"}, {"qty", nullptr}};
    return call("save_instruction", {{"projectId", project}, {"version", version()}, {"instruction", in}});
  };
  // These three records are stored on live items before the deletion. The cases that move them
  // therefore change a valid link to the deleted item, which differs from saving a link that was
  // already there.
  const int32_t line = made(sc_line(nullptr, live), "line");
  const int32_t vo = made(vo_line(nullptr, live), "vo line");
  const int32_t psi = made(instruction(nullptr, sum), "instruction");
  ASSERT_TRUE(is_ok(call("delete_boq_items", {{"projectId", project}, {"version", version()}, {"ids", {gone}}})));
  // The save is a function, not a result, so each call is made in the loop below and takes the
  // version of that moment.
  struct Case {
    const char* name;
    std::function<Envelope()> save;
    const char* refusal;
  };
  // Each command is tried with a new record and with a stored one. The wording differs by command
  // but not between those two, so a deleted item is answered alike in both.
  const std::vector<Case> cases = {
      {"a new subcontract line", [&] { return sc_line(nullptr, gone); }, "BOQ item not found."},
      {"a subcontract line moved onto it", [&] { return sc_line(line, gone); }, "BOQ item not found."},
      {"a new variation line", [&] { return vo_line(nullptr, gone); }, "Not found."},
      {"a variation line moved onto it", [&] { return vo_line(vo, gone); }, "Not found."},
      {"a new instruction", [&] { return instruction(nullptr, gone); },
       "Instructions are issued against provisional or prime cost sum items."},
      {"an instruction moved onto it", [&] { return instruction(psi, gone); },
       "Instructions are issued against provisional or prime cost sum items."},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.save()), c.refusal) << c.name;
}

}  // namespace
}  // namespace corvane::testing
