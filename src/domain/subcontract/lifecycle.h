// The life cycle of a subcontract certificate: an open certificate (draft or
// submitted) is certified; a certified or paid one is reopened to submitted;
// only a draft is deleted. Paid is reached by payments, not by a move.
#pragma once

#include <array>

#include "domain/common/lifecycle.h"
#include "domain/subcontract/records.h"

namespace corvane {

using ScCertTransition = Transition<ScCertStatus, ScCertAction>;

inline constexpr std::array<ScCertTransition, 6> kScCertLifecycle = {{
    {ScCertStatus::Draft, ScCertAction::Submit, ScCertStatus::Submitted},
    {ScCertStatus::Draft, ScCertAction::Certify, ScCertStatus::Certified},
    {ScCertStatus::Submitted, ScCertAction::Certify, ScCertStatus::Certified},
    {ScCertStatus::Certified, ScCertAction::Reopen, ScCertStatus::Submitted},
    {ScCertStatus::Paid, ScCertAction::Reopen, ScCertStatus::Submitted},
    {ScCertStatus::Draft, ScCertAction::Delete, std::nullopt},
}};

}  // namespace corvane
