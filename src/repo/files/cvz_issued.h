// What a merge may not do to what applications sent out value: the items
// such an application holds a quantity of, the headings above them and their
// bills keep their place and stay live whatever the file says; a change of
// their figures goes through the guard of the write path. And applications
// the file shows past draft where this workspace has a draft move on only as
// their life cycle moves them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/session.h"
#include "repo/files/cvz_loader.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The rows a merge must leave in place, as they stand before it.
struct HeldRows {
  struct Item {
    int32_t id = 0;
    std::string name;     // its BOQ ID, else its description in quotes
    bool valued = false;  // held for itself, not only for what it holds
    int64_t bill = 0;
    std::optional<int64_t> parent;
    int64_t summary = 0;
    std::optional<std::string> deleted;
    int64_t qty_s = 0, rate_s = 0;
    std::optional<std::string> basis;
  };
  struct Bill {
    int32_t id = 0;
    std::string no;
    std::optional<std::string> deleted;
  };
  std::vector<Item> items;
  std::vector<Bill> bills;
  // The live sub-items of the valued items that are no headings here: none,
  // in a BoQ the editor has kept whole.
  std::vector<int32_t> children;
};

Result<HeldRows> read_held_rows(Connection& conn, int64_t project_id);

// Puts back the place and the liveness of every held row the load changed,
// each reported "kept as in this workspace", and reports the held items whose
// figures the file changed. A valued item stays an item: a sub-item the file
// put under it stands beside it instead, under its heading.
Status keep_held_rows(Connection& conn, const HeldRows& held, MergeReport& report);

// Moves each application of `ctx.held_moves`, in number order, through
// submit and certify as far as the file shows it, never to paid (payments
// settle that), on the file's dates; a move the life cycle refuses leaves it
// where it stands, with the reason reported.
Status move_held_applications(CvzImportContext& ctx, const Session& s);

// Drops what a file brought as issued for an application that is not
// certified or paid here: only certifying it here keeps its figures.
Status drop_unissued_figures(Connection& conn, int64_t project_id);

// A new project's applications the file shows certified or paid whose own
// records say otherwise are no certificates: one with no certification
// date, one paid with no payment (but a past certificate entered as figures
// aside) or whose payments fall short of its amount due, one that kept
// figures but not the rows or bills it was issued with, or one whose kept
// figures do not add up (its items against lines A and B on either side, or
// its lines among themselves). Each is imported as a draft, its payments and
// kept figures left out, with a warning naming it and what does not add up;
// so is every application after a draft, which would otherwise stand on
// figures the file never gave it. The rest of the file imports as it is.
Status demote_contradicting_certificates(Connection& conn, int64_t project_id, MergeReport& report);

}  // namespace corvane
