// What links to a BoQ item: every kind of record that names one, with the
// window that shows it. One list, so the question before a deletion, the item
// choices a window names its records' items by and the check a save makes of
// a record's item all know the same records; a kind added here reaches all
// three.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/module_keys.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

enum class ItemLinkKind {
  Expenses,
  InspectionRequests,
  MeasurementSheets,
  Positions,
  Milestones,
  EngineeringStages,
  SubcontractLines,
  RateAnalyses,
  QuotationLines,
  SumInstructions,
  VariationLines,
  VariationItems,
  TimeDistribution,
};

struct ItemLinkSource {
  ItemLinkKind kind;
  WindowKey window;  // the window that lists these records and names their items
  // The project's live records of this kind that link to an item, as rows of
  // (id, item_id), the project bound to ?1. Fixed text: it goes into SQL.
  std::string_view live_links;
};

inline constexpr std::array<ItemLinkSource, 13> kItemLinkSources = {{
    {ItemLinkKind::Expenses, WindowKey::Expenses,
     "SELECT id, item_id FROM expenses WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IS NOT NULL"},
    {ItemLinkKind::InspectionRequests, WindowKey::Measurement,
     "SELECT id, item_id FROM inspection_requests WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IS NOT "
     "NULL"},
    {ItemLinkKind::MeasurementSheets, WindowKey::Measurement,
     "SELECT id, item_id FROM measurement_sheets WHERE project_id = ?1 AND deleted_at IS NULL"},
    {ItemLinkKind::Positions, WindowKey::Attendance,
     "SELECT id, item_id FROM positions WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IS NOT NULL"},
    {ItemLinkKind::Milestones, WindowKey::MilestonePayments,
     "SELECT id, item_id FROM milestones WHERE project_id = ?1 AND deleted_at IS NULL AND item_id IS NOT NULL"},
    {ItemLinkKind::EngineeringStages, WindowKey::EngineeringBill,
     "SELECT id, boq_item_id AS item_id FROM eng_stages WHERE project_id = ?1 AND deleted_at IS NULL AND "
     "boq_item_id IS NOT NULL"},
    {ItemLinkKind::SubcontractLines, WindowKey::Subcontractors,
     "SELECT l.id, l.boq_item_id AS item_id FROM subcontract_lines l JOIN subcontracts s ON s.id = l.subcontract_id "
     "WHERE s.project_id = ?1 AND s.deleted_at IS NULL AND l.deleted_at IS NULL AND l.boq_item_id IS NOT NULL"},
    {ItemLinkKind::RateAnalyses, WindowKey::RateAnalysis,
     "SELECT id, item_id FROM rate_analyses WHERE project_id = ?1 AND deleted_at IS NULL"},
    {ItemLinkKind::QuotationLines, WindowKey::Quotations,
     "SELECT l.id, l.item_id FROM quote_lines l JOIN quote_packages p ON p.id = l.package_id "
     "WHERE p.project_id = ?1 AND p.deleted_at IS NULL AND l.deleted_at IS NULL AND l.item_id IS NOT NULL"},
    {ItemLinkKind::SumInstructions, WindowKey::PsSums,
     "SELECT id, item_id FROM ps_instructions WHERE project_id = ?1 AND deleted_at IS NULL"},
    {ItemLinkKind::VariationLines, WindowKey::Variations,
     "SELECT vi.id, vi.boq_item_id AS item_id FROM variation_items vi JOIN variations v ON v.id = vi.variation_id "
     "WHERE v.project_id = ?1 AND v.deleted_at IS NULL AND vi.boq_item_id IS NOT NULL"},
    // The item an approved variation's line went into the BoQ as.
    {ItemLinkKind::VariationItems, WindowKey::Variations,
     "SELECT vi.id, vi.created_item_id AS item_id FROM variation_items vi JOIN variations v ON v.id = "
     "vi.variation_id WHERE v.project_id = ?1 AND v.deleted_at IS NULL AND vi.created_item_id IS NOT NULL"},
    // An item's own months: one link an item, whatever its months.
    {ItemLinkKind::TimeDistribution, WindowKey::TimeDistribution,
     "SELECT MIN(id) AS id, item_id FROM time_distribution WHERE project_id = ?1 AND item_id IS NOT NULL "
     "GROUP BY item_id"},
}};

const ItemLinkSource& item_link_source(ItemLinkKind kind);

// Whether the stored live record `record_id` of that kind links to that item
// of the project already, the item deleted since or not: what lets a record
// saved unchanged keep its link. False without a record id.
Result<bool> keeps_item_link(Connection& conn, int32_t project_id, int32_t item_id, ItemLinkKind kind,
                             std::optional<int32_t> record_id);

}  // namespace corvane
