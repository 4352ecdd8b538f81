// The life cycle of a payment application: submitted by the contractor,
// certified, or reopened a step back. A certified or paid application goes
// back to submitted; a submitted one back to draft.
#pragma once

#include <array>

#include "domain/common/lifecycle.h"
#include "domain/valuation/records.h"

namespace corvane {

using PeriodTransition = Transition<ApplicationStatus, PeriodAction>;

inline constexpr std::array<PeriodTransition, 5> kPeriodLifecycle = {{
    {ApplicationStatus::Draft, PeriodAction::Submit, ApplicationStatus::Submitted},
    {ApplicationStatus::Submitted, PeriodAction::Certify, ApplicationStatus::Certified},
    {ApplicationStatus::Submitted, PeriodAction::Reopen, ApplicationStatus::Draft},
    {ApplicationStatus::Certified, PeriodAction::Reopen, ApplicationStatus::Submitted},
    {ApplicationStatus::Paid, PeriodAction::Reopen, ApplicationStatus::Submitted},
}};

}  // namespace corvane
