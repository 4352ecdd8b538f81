// The life cycle of a variation: a draft is submitted and so pending; a
// pending one is withdrawn to draft, approved or rejected; a rejected or
// approved one is reopened to pending; only a draft is deleted.
#pragma once

#include <array>

#include "domain/change/variation_records.h"
#include "domain/common/lifecycle.h"

namespace corvane {

using VoTransition = Transition<VariationStatus, VoAction>;

inline constexpr std::array<VoTransition, 7> kVariationLifecycle = {{
    {VariationStatus::Draft, VoAction::Submit, VariationStatus::Pending},
    {VariationStatus::Pending, VoAction::Withdraw, VariationStatus::Draft},
    {VariationStatus::Pending, VoAction::Approve, VariationStatus::Approved},
    {VariationStatus::Pending, VoAction::Reject, VariationStatus::Rejected},
    {VariationStatus::Rejected, VoAction::Reopen, VariationStatus::Pending},
    {VariationStatus::Approved, VoAction::Reopen, VariationStatus::Pending},
    {VariationStatus::Draft, VoAction::Delete, std::nullopt},
}};

}  // namespace corvane
