// Not built yet: rate analyses, the productivity library and quotations. The rows and argument records are final,
// so the front end's bindings are; each command answers "This command is not available yet." once its arguments are
// read and its gate passed. The area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define SAVE_PRODUCTIVITY_ARGS(F) F(AnyObject, entry, "entry")
CVZ_ARGS(SaveProductivityArgs, SAVE_PRODUCTIVITY_ARGS)

#define DELETE_PRODUCTIVITY_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteProductivityArgs, DELETE_PRODUCTIVITY_ARGS)

#define LIST_RATE_ANALYSES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListRateAnalysesArgs, LIST_RATE_ANALYSES_ARGS)

#define GET_RATE_ANALYSIS_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(GetRateAnalysisArgs, GET_RATE_ANALYSIS_ARGS)

#define NEW_RATE_ANALYSIS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(int32_t, item_id, "itemId")       \
  F(std::optional<int32_t>, copy_from, "copyFrom")
CVZ_ARGS(NewRateAnalysisArgs, NEW_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_ARGS(F)        \
  F(int32_t, id, "id")                    \
  F(int32_t, version, "version")          \
  F(std::string, title, "title")          \
  F(std::string, markup_pct, "markupPct") \
  F(std::string, notes, "notes")
CVZ_ARGS(SaveRateAnalysisArgs, SAVE_RATE_ANALYSIS_ARGS)

#define SAVE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, analysis_id, "analysisId") \
  F(int32_t, version, "version")        \
  F(AnyObject, line, "line")
CVZ_ARGS(SaveRateAnalysisLineArgs, SAVE_RATE_ANALYSIS_LINE_ARGS)

#define DELETE_RATE_ANALYSIS_LINE_ARGS(F) \
  F(int32_t, id, "id")                    \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRateAnalysisLineArgs, DELETE_RATE_ANALYSIS_LINE_ARGS)

#define DELETE_RATE_ANALYSIS_ARGS(F) \
  F(int32_t, id, "id")               \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRateAnalysisArgs, DELETE_RATE_ANALYSIS_ARGS)

#define ADOPT_RATE_ANALYSIS_ARGS(F) \
  F(int32_t, id, "id")              \
  F(int32_t, version, "version")
CVZ_ARGS(AdoptRateAnalysisArgs, ADOPT_RATE_ANALYSIS_ARGS)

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
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"Productivity">>>("list_productivity", Gate::Session,
                                                                    "The productivity library."));
  t.push_back(
      pending<SaveProductivityArgs, int32_t>("save_productivity", Gate::Session, "Saves a productivity entry."));
  t.push_back(
      pending<DeleteProductivityArgs, void>("delete_productivity", Gate::Session, "Deletes a productivity entry."));
  t.push_back(pending<ListRateAnalysesArgs, std::vector<Unbuilt<"AnalysisRow">>>("list_rate_analyses", Gate::Session,
                                                                                 "The project's rate analyses."));
  t.push_back(pending<GetRateAnalysisArgs, Unbuilt<"AnalysisDetail">>("get_rate_analysis", Gate::Session,
                                                                      "One rate analysis with its lines."));
  t.push_back(pending<NewRateAnalysisArgs, int32_t>(
      "new_rate_analysis", Gate::Session, "Starts a rate analysis for an item, optionally as a copy of copyFrom."));
  t.push_back(pending<SaveRateAnalysisArgs, void>("save_rate_analysis", Gate::Session,
                                                  "Stores a rate analysis's title, markup and notes."));
  t.push_back(pending<SaveRateAnalysisLineArgs, int32_t>("save_rate_analysis_line", Gate::Session,
                                                         "Saves a rate-analysis line."));
  t.push_back(pending<DeleteRateAnalysisLineArgs, void>("delete_rate_analysis_line", Gate::Session,
                                                        "Deletes a rate-analysis line."));
  t.push_back(pending<DeleteRateAnalysisArgs, void>("delete_rate_analysis", Gate::Session, "Deletes a rate analysis."));
  t.push_back(pending<AdoptRateAnalysisArgs, void>("adopt_rate_analysis", Gate::Session,
                                                   "Writes the analysed rate into the BoQ item."));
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
