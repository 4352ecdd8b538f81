// Not built yet: quotations. The rows and argument records are final,
// so the front end's bindings are; each command answers "This command is not available yet." once its arguments are
// read and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define LIST_QUOTE_PACKAGES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListQuotePackagesArgs, LIST_QUOTE_PACKAGES_ARGS)

#define GET_QUOTE_PACKAGE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetQuotePackageArgs, GET_QUOTE_PACKAGE_ARGS)

#define SAVE_QUOTE_PACKAGE_ARGS(F)    \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, input, "input")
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
  F(AnyObject, line, "line")
CVZ_ARGS(SaveQuoteLineArgs, SAVE_QUOTE_LINE_ARGS)

#define DELETE_QUOTE_LINE_ARGS(F) \
  F(int32_t, id, "id")            \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuoteLineArgs, DELETE_QUOTE_LINE_ARGS)

#define SAVE_QUOTE_SUPPLIER_ARGS(F)   \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(AnyObject, supplier, "supplier")
CVZ_ARGS(SaveQuoteSupplierArgs, SAVE_QUOTE_SUPPLIER_ARGS)

#define DELETE_QUOTE_SUPPLIER_ARGS(F) \
  F(int32_t, id, "id")                \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteQuoteSupplierArgs, DELETE_QUOTE_SUPPLIER_ARGS)

#define SET_QUOTE_PRICES_ARGS(F)      \
  F(int32_t, package_id, "packageId") \
  F(int32_t, version, "version")      \
  F(Json, edits, "edits")
CVZ_ARGS(SetQuotePricesArgs, SET_QUOTE_PRICES_ARGS)

#define ADOPT_QUOTES_ARGS(F)            \
  F(int32_t, package_id, "packageId")   \
  F(int32_t, version, "version")        \
  F(int32_t, supplier_id, "supplierId") \
  F(std::string, markup_pct, "markupPct")
CVZ_ARGS(AdoptQuotesArgs, ADOPT_QUOTES_ARGS)

void add_pending_pricing_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<ListQuotePackagesArgs, std::vector<Unbuilt<"PackageRow">>>("list_quote_packages", Gate::Session,
                                                                                 "The project's quotation packages."));
  t.push_back(pending<GetQuotePackageArgs, Unbuilt<"PackageView">>(
      "get_quote_package", Gate::Session, "One quotation package with its suppliers, lines and prices."));
  t.push_back(
      pending<SaveQuotePackageArgs, int32_t>("save_quote_package", Gate::Session, "Saves a quotation package."));
  t.push_back(
      pending<DeleteQuotePackageArgs, void>("delete_quote_package", Gate::Session, "Deletes a quotation package."));
  t.push_back(
      pending<AddQuoteItemsArgs, int32_t>("add_quote_items", Gate::Session, "Adds BoQ items to a package as lines."));
  t.push_back(pending<SaveQuoteLineArgs, int32_t>("save_quote_line", Gate::Session, "Saves a quotation line."));
  t.push_back(pending<DeleteQuoteLineArgs, void>("delete_quote_line", Gate::Session, "Deletes a quotation line."));
  t.push_back(
      pending<SaveQuoteSupplierArgs, int32_t>("save_quote_supplier", Gate::Session, "Saves a supplier of a package."));
  t.push_back(pending<DeleteQuoteSupplierArgs, void>("delete_quote_supplier", Gate::Session,
                                                     "Deletes a supplier of a package."));
  t.push_back(pending<SetQuotePricesArgs, void>("set_quote_prices", Gate::Session, "Sets suppliers' prices."));
  t.push_back(pending<AdoptQuotesArgs, int32_t>("adopt_quotes", Gate::Session,
                                                "Writes one supplier's rates, plus markupPct, into the BoQ items."));
}

}  // namespace corvane
