// The BoQ edit log: every change a user makes to the items of a project is
// kept as one batch per action, a row per registered change with the images
// before and after, and undo and redo replay the log batch by batch, per
// project and per user.
//
// An action uses it inside its own transaction, after the version lock:
// start_edit_batch; register each item before changing it (record_item_before,
// record_new_item, record_change); run its SQL; write_edit_batch; commit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "auth/session.h"
#include "domain/boq/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// Images are JSON objects whose members sort in byte order of their names,
// which is the order the log stores them in.
using Image = nlohmann::json;

struct EditChange {
  std::string table;                  // "boq_items", "boq_item_codes" or "udf_values"
  int32_t row_id = 0;                 // the item id in all three
  std::optional<std::string> before;  // the image as the log stores it
};

struct EditBatch {
  std::string id;  // a ULID made when the batch starts
  std::string label;
  std::vector<EditChange> changes;
  std::unordered_set<int32_t> items_recorded;           // "boq_items" rows already registered
  std::unordered_map<int32_t, std::string> prefetched;  // images read ahead of their registration, as text
  std::unordered_set<int32_t> repaired;                 // items whose image before had text repaired to UTF-8
  std::unordered_map<int32_t, size_t> item_change;      // a registered item's row in `changes`
  // Images after made from the images before and the texts the action wrote,
  // so they need not be read back; `after_unknown` holds the items whose
  // image after must be read all the same.
  std::unordered_map<int32_t, std::string> known_after;
  std::unordered_set<int32_t> after_unknown;
};

EditBatch start_edit_batch(std::string_view label);
// Registers an item's state before the action's first change of it; a second
// registration of the same item does nothing.
Status record_item_before(EditBatch& batch, Connection& conn, int32_t item_id);
// An item the action creates: no state before.
void record_new_item(EditBatch& batch, int32_t item_id);
// Reads the images of items the action is about to register in one
// statement; each must not change before its registration.
Status prefetch_items_before(EditBatch& batch, Connection& conn, std::span<const int32_t> item_ids);
void record_change(EditBatch& batch, std::string_view table, int32_t row_id, Image before);
// Notes that the action stored `text` as it stands in the registered item's
// text column `column`, so its image after is that before with the column's
// value replaced. Only for text that is valid UTF-8 with no NUL (stored and
// read back byte for byte), and only while the action changes the item's row
// in no other way: one that does calls after_must_be_read.
void note_text_written(EditBatch& batch, int32_t item_id, std::string_view column, std::string_view text);
void after_must_be_read(EditBatch& batch, int32_t item_id);

// The 17 restorable columns of an item, live or deleted; "BOQ item not found."
// when no row has the id. Text is kept valid UTF-8 (bad bytes from imports
// become U+FFFD), so an image compares equal to itself read back from the log.
Result<Image> item_snapshot(Connection& conn, int32_t item_id);
// The images of many items as the log stores them (an image's compact JSON
// text), written straight from the row; ids with no row are left out.
// `repaired` collects the items whose stored text is not valid UTF-8.
Result<std::unordered_map<int32_t, std::string>> item_image_texts(Connection& conn, std::span<const int32_t> item_ids,
                                                                  std::unordered_set<int32_t>* repaired = nullptr);
// The item's codes ("boq_item_codes": type id to value id as text) or its
// user-field values ("udf_values": field id to value).
Result<Image> side_table_snapshot(Connection& conn, std::string_view table, int32_t item_id);

// Writes the batch's rows with their images after, drops the user's redo
// history in the project and writes the batch's audit event.
Status write_edit_batch(Connection& conn, const Session& session, int32_t project_id, EditBatch&& batch);

// Every id must be a live item of the project: "BOQ item not found.".
Status require_items_in_project(Connection& conn, int32_t project_id, std::span<const int32_t> ids);

// ---- undo and redo ----

struct EditLogRow {
  int32_t id = 0;
  std::string table;
  int32_t row_id = 0;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// An object, or none for absent text, text that is not JSON, or JSON that is
// not an object.
std::optional<Image> parse_snapshot(const std::optional<std::string>& text);
// A replay that moves, deletes or brings back an item changes the structure.
bool snapshot_structure_differs(const Image& current, const std::optional<Image>& target);
// Whether the item left the state the batch expects (its sort aside, which
// renumbering changes freely).
bool snapshot_changed_since(const Image& expected, const Image& current);
// `stored`, the item's image as stored now, leaves out the columns that
// already hold their value.
Status restore_item_columns(Connection& conn, int32_t item_id, const Image& target, const Image* stored = nullptr);
// Replaces the item's codes or field values by the image, leaving out code
// values and fields deleted since, so a replay never brings them back.
Status restore_side_table(Connection& conn, std::string_view table, int32_t project_id, int32_t item_id,
                          const Image& target);

// Undoes the user's latest batch in the project or, with `redo`, redoes the
// batch undone last, and answers with the patch of the items it touched.
Result<BoqPatch> undo_boq(Connection& conn, const Session& session, int32_t project_id, int32_t version, bool redo);

}  // namespace corvane
