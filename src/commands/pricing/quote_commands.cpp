// Commands of the quotation comparison window: packages, their suppliers,
// lines and prices, and the adoption of one supplier's rates into the BoQ.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/pricing/quotes.h"

namespace corvane {

// A list with a single field fits on one line; longer ones need a backslash at the end of every
// line but the last, or the macro ends early and the remaining F entries become stray code.
#define LIST_QUOTE_PACKAGES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListQuotePackagesArgs, LIST_QUOTE_PACKAGES_ARGS)

#define GET_QUOTE_PACKAGE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetQuotePackageArgs, GET_QUOTE_PACKAGE_ARGS)

#define SAVE_QUOTE_PACKAGE_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(PackageInput, input, "input")
CVZ_ARGS(SaveQuotePackageArgs, SAVE_QUOTE_PACKAGE_ARGS)

#define DELETE_QUOTE_PACKAGE_ARGS(F) \
  F(int32_t, id, "id")               \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuotePackageArgs, DELETE_QUOTE_PACKAGE_ARGS)

#define ADD_QUOTE_ITEMS_ARGS(F)       \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(std::vector<int32_t>, item_ids, "itemIds")
CVZ_ARGS(AddQuoteItemsArgs, ADD_QUOTE_ITEMS_ARGS)

#define SAVE_QUOTE_LINE_ARGS(F)       \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(QuoteLine, line, "line")
CVZ_ARGS(SaveQuoteLineArgs, SAVE_QUOTE_LINE_ARGS)

#define DELETE_QUOTE_LINE_ARGS(F) \
  F(int32_t, id, "id")            \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuoteLineArgs, DELETE_QUOTE_LINE_ARGS)

#define SAVE_QUOTE_SUPPLIER_ARGS(F)   \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(SupplierInput, supplier, "supplier")
CVZ_ARGS(SaveQuoteSupplierArgs, SAVE_QUOTE_SUPPLIER_ARGS)

#define DELETE_QUOTE_SUPPLIER_ARGS(F) \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuoteSupplierArgs, DELETE_QUOTE_SUPPLIER_ARGS)

#define SET_QUOTE_PRICES_ARGS(F)      \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(std::vector<PriceEdit>, edits, "edits")
CVZ_ARGS(SetQuotePricesArgs, SET_QUOTE_PRICES_ARGS)

#define ADOPT_QUOTES_ARGS(F)            \
  F(int32_t, package_id, "packageId")   \
  F(int32_t, version, "version")        \
  F(int32_t, supplier_id, "supplierId") \
  F(std::string, markup_pct, "markupPct", Number)
CVZ_ARGS(AdoptQuotesArgs, ADOPT_QUOTES_ARGS)

#define ADOPTION_RATES_ARGS(F)          \
  F(int32_t, package_id, "packageId")   \
  F(int32_t, supplier_id, "supplierId") \
  F(std::string, markup_pct, "markupPct", Number)
CVZ_ARGS(AdoptionRatesArgs, ADOPTION_RATES_ARGS)

namespace {

// Returns rows for the package list, not whole packages; suppliers, lines and prices come from
// get_quote_package, called with one package's id.
Result<std::vector<PackageRow>> cmd_list_quote_packages(CommandContext& ctx, const ListQuotePackagesArgs& a) {
  return load_quote_package_rows(ctx.db(), ctx.user(), a.project_id);
}

Result<PackageView> cmd_get_quote_package(CommandContext& ctx, const GetQuotePackageArgs& a) {
  return build_package_view(ctx.db(), ctx.user(), a.id);
}

// Creating and changing share this upsert. There is no separate package id argument, so anything
// that identifies an existing package has to travel inside a.input.
Result<int32_t> cmd_save_quote_package(CommandContext& ctx, const SaveQuotePackageArgs& a) {
  return upsert_quote_package(ctx.db(), ctx.user(), a.project_id, a.version, a.input);
}

// The package's own id is enough here; the project is not passed, unlike in save_quote_package.
Status cmd_delete_quote_package(CommandContext& ctx, const DeleteQuotePackageArgs& a) {
  return delete_quote_package(ctx.db(), ctx.user(), a.id, a.version);
}

// The version follows the package id in this call as in the other edits of a package. Both are
// int32_t, so the compiler would not notice the two being swapped.
Result<int32_t> cmd_add_quote_items(CommandContext& ctx, const AddQuoteItemsArgs& a) {
  return add_items_to_package(ctx.db(), ctx.user(), a.package_id, a.version, a.item_ids);
}

Result<int32_t> cmd_save_quote_line(CommandContext& ctx, const SaveQuoteLineArgs& a) {
  return upsert_quote_line(ctx.db(), ctx.user(), a.package_id, a.version, a.line);
}

// Here id is the line's own id, whereas save_quote_line takes the id of the package. Passing a
// package id would compile and name the wrong row.
Status cmd_delete_quote_line(CommandContext& ctx, const DeleteQuoteLineArgs& a) {
  return delete_quote_line(ctx.db(), ctx.user(), a.id, a.version);
}

// Like a line, a supplier is saved under its package's id but deleted by its own. The supplier's
// data arrives as one SupplierInput, so a new supplier field needs no change to this handler.
Result<int32_t> cmd_save_quote_supplier(CommandContext& ctx, const SaveQuoteSupplierArgs& a) {
  return upsert_quote_supplier(ctx.db(), ctx.user(), a.package_id, a.version, a.supplier);
}

Status cmd_delete_quote_supplier(CommandContext& ctx, const DeleteQuoteSupplierArgs& a) {
  return delete_quote_supplier(ctx.db(), ctx.user(), a.id, a.version);
}

// The edits go down as one list under one version, so changing ten prices takes one call and one
// version, not ten calls that would each have to bring their own.
Status cmd_set_quote_prices(CommandContext& ctx, const SetQuotePricesArgs& a) {
  return write_quote_prices(ctx.db(), ctx.user(), a.package_id, a.version, a.edits);
}

// markup_pct stays text all the way through this layer: it is declared as a string with the Number
// rule and is not converted to floating point here. Package, version and supplier are three
// int32_t in a row, so their order must match the repository function exactly.
Result<QuoteAdoption> cmd_adopt_quotes(CommandContext& ctx, const AdoptQuotesArgs& a) {
  return adopt_quotes(ctx.db(), ctx.user(), a.package_id, a.version, a.supplier_id, a.markup_pct);
}

// Takes the same package, supplier and markup as adopt_quotes but no version, and returns the
// edits as a list. An argument that changes the adopted rates has to be added to both commands, or
// the preview would stop matching what adoption writes.
Result<std::vector<CellEdit>> cmd_adoption_rates(CommandContext& ctx, const AdoptionRatesArgs& a) {
  return load_adoption_edits(ctx.db(), ctx.user(), a.package_id, a.supplier_id, a.markup_pct);
}

}  // namespace

// The handler's address is a template argument of command<>, so each name is tied to its handler
// when the program is compiled. The handlers sit in an unnamed namespace, which leaves this
// function as the way to reach them from other files.
void add_pricing_quote_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_quote_packages>("list_quote_packages", Gate::Session, "The project's quotation packages.")
          .reading());
  t.push_back(command<&cmd_get_quote_package>("get_quote_package", Gate::Session,
                                              "One quotation package with its suppliers, lines and prices.")
                  .reading());
  t.push_back(command<&cmd_save_quote_package>("save_quote_package", Gate::Session, "Saves a quotation package."));
  t.push_back(
      command<&cmd_delete_quote_package>("delete_quote_package", Gate::Session, "Deletes a quotation package."));
  t.push_back(command<&cmd_add_quote_items>("add_quote_items", Gate::Session, "Adds BoQ items to a package as lines."));
  t.push_back(command<&cmd_save_quote_line>("save_quote_line", Gate::Session, "Saves a quotation line."));
  t.push_back(command<&cmd_delete_quote_line>("delete_quote_line", Gate::Session, "Deletes a quotation line."));
  t.push_back(
      command<&cmd_save_quote_supplier>("save_quote_supplier", Gate::Session, "Saves a supplier of a package."));
  t.push_back(
      command<&cmd_delete_quote_supplier>("delete_quote_supplier", Gate::Session, "Deletes a supplier of a package."));
  t.push_back(command<&cmd_set_quote_prices>("set_quote_prices", Gate::Session, "Sets suppliers' prices."));
  // The description names the argument as markupPct, the quoted name from the argument list and
  // not the C++ member; keep the two texts equal when renaming.
  t.push_back(command<&cmd_adopt_quotes>("adopt_quotes", Gate::Session,
                                         "Writes one supplier's rates, plus markupPct, into the BoQ items."));
  // Marked reading(), unlike adopt_quotes just above, because it returns the rates without writing
  // them.
  t.push_back(command<&cmd_adoption_rates>("adoption_rates", Gate::Session,
                                           "The BoQ rates adopt_quotes would write, without writing them.")
                  .reading());
}

}  // namespace corvane
