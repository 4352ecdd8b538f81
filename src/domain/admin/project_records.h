// The records in which projects, their members, the EPS tree and the
// workspace project defaults travel between the back end and the front end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/enum_codec.h"
#include "util/record.h"

namespace corvane {

// The status a project is in and the type of its contract.
#define PROJECT_STATUS_VALUES(V) \
  V(Planned, "planned")          \
  V(Active, "active")            \
  V(OnHold, "on-hold")           \
  V(Completed, "completed")      \
  V(Closed, "closed")
CVZ_ENUM(ProjectStatus, PROJECT_STATUS_VALUES)

#define CONTRACT_TYPE_VALUES(V) \
  V(Remeasured, "remeasured")   \
  V(LumpSum, "lumpsum")         \
  V(CostPlus, "costplus")       \
  V(TargetCost, "targetcost")   \
  V(ScheduleOfRates, "sor")     \
  V(TimeCharge, "timecharge")   \
  V(Milestone, "milestone")     \
  V(Engineering, "engineering")
CVZ_ENUM(ContractType, CONTRACT_TYPE_VALUES)
CVZ_ENUM_LABELS(ContractType, "Remeasured", "Lump sum", "Cost plus", "Target cost", "Schedule of rates", "Time charge",
                "Milestone", "Engineering services")

// A member owns the project (its creator, the first Administrator) or was
// added to it.
#define MEMBER_ROLE_VALUES(V) \
  V(Owner, "owner")           \
  V(Member, "member")
CVZ_ENUM(MemberRole, MEMBER_ROLE_VALUES)

// The cut-off of a payment period: the last day of the month, or a given day.
#define CUTOFF_RULE_VALUES(V) \
  V(MonthEnd, "month-end")    \
  V(DayN, "day-n")
CVZ_ENUM(CutoffRule, CUTOFF_RULE_VALUES)

// The sources of a project's figures, which the defaults keep in an order of
// precedence.
#define PRECEDENCE_SOURCE_VALUES(V) \
  V(Contract, "contract")           \
  V(Boq, "boq")                     \
  V(Certificates, "certificates")   \
  V(Cutoff, "cutoff")               \
  V(Baseline, "baseline")           \
  V(Updates, "updates")
CVZ_ENUM(PrecedenceSource, PRECEDENCE_SOURCE_VALUES)

#define PROJECT_SUMMARY_FIELDS(F)                         \
  F(int32_t, id, "id")                                    \
  F(std::string, uuid, "uuid")                            \
  F(int32_t, eps_node_id, "epsNodeId")                    \
  F(std::string, code, "code")                            \
  F(std::string, name, "name")                            \
  F(std::string, client, "client")                        \
  F(std::string, consultant, "consultant")                \
  F(std::string, contractor, "contractor")                \
  F(std::string, currency, "currency")                    \
  F(ProjectStatus, status, "status")                      \
  F(ContractType, contract_type, "contractType")          \
  F(std::optional<std::string>, start, "start")           \
  F(std::optional<std::string>, completion, "completion") \
  F(std::optional<std::string>, data_date, "dataDate")    \
  F(int32_t, version, "version")                          \
  F(std::string, updated_at, "updatedAt")
CVZ_RECORD(ProjectSummary, PROJECT_SUMMARY_FIELDS)

// The role travels as stored.
#define PROJECT_MEMBER_FIELDS(F)       \
  F(int32_t, user_id, "userId")        \
  F(std::string, name, "name")         \
  F(std::string, username, "username") \
  F(CodeText<MemberRole>, role, "role")
CVZ_RECORD(ProjectMember, PROJECT_MEMBER_FIELDS)

// What a project's deletion takes with it, for the question before it: its
// live BoQ items, its payment applications by status, its subcontract
// certificates, the payments received and made, and its subcontracts.
// `needs_code` is set once the project holds anything beyond its own
// settings (a BoQ, an application, any record): the deletion then takes the
// project's code, typed. An empty project goes on the plain question.
#define PROJECT_HOLDINGS_FIELDS(F)                            \
  F(int32_t, boq_items, "boqItems")                           \
  F(int32_t, draft_applications, "draftApplications")         \
  F(int32_t, submitted_applications, "submittedApplications") \
  F(int32_t, certified_applications, "certifiedApplications") \
  F(int32_t, paid_applications, "paidApplications")           \
  F(int32_t, sc_certificates, "scCertificates")               \
  F(int32_t, payments, "payments")                            \
  F(int32_t, subcontracts, "subcontracts")                    \
  F(bool, needs_code, "needsCode")
CVZ_RECORD(ProjectHoldings, PROJECT_HOLDINGS_FIELDS)

#define EPS_NODE_FIELDS(F)                         \
  F(int32_t, id, "id")                             \
  F(std::optional<int32_t>, parent_id, "parentId") \
  F(std::string, name, "name")                     \
  F(int32_t, sort, "sort")
CVZ_RECORD(EpsNode, EPS_NODE_FIELDS)

#define EPS_TREE_FIELDS(F)                \
  F(std::vector<EpsNode>, nodes, "nodes") \
  F(std::vector<ProjectSummary>, projects, "projects")
CVZ_RECORD(EpsTree, EPS_TREE_FIELDS)

// Records read from arguments: an object, or an array holding exactly one
// element per field (null for an optional field that is none).
#define PROJECT_INPUT_FIELDS(F)                                    \
  F(int32_t, eps_node_id, "epsNodeId")                             \
  F(std::string, code, "code", Id("Project code"))                 \
  F(std::string, name, "name", Name("Project name"))               \
  F(std::string, client, "client", Name("Client"))                 \
  F(std::string, consultant, "consultant", Name("Consultant"))     \
  F(std::string, contractor, "contractor", Name("Contractor"))     \
  F(std::string, currency, "currency", Id)                         \
  F(CodeText<ProjectStatus>, status, "status", ByBody)             \
  F(CodeText<ContractType>, contract_type, "contractType", ByBody) \
  F(std::optional<std::string>, start, "start", Date)              \
  F(std::optional<std::string>, completion, "completion", Date)
CVZ_RECORD_ARRAY(ProjectInput, PROJECT_INPUT_FIELDS)

// The fields a project's terms and the workspace's defaults for new projects
// share, declared once for both: the contract's type and words, then the
// payment terms. A default is a value of the terms, held to the same rules.
#define CONTRACT_HEAD_FIELDS(F)                                    \
  F(CodeText<ContractType>, contract_type, "contractType", ByBody) \
  F(std::string, form, "form", Name)                               \
  F(std::string, method_of_measurement, "methodOfMeasurement", Name)
#define PAYMENT_TERMS_FIELDS(F)                                    \
  F(int32_t, dlp_days, "dlpDays")                                  \
  F(std::string, retention_pct, "retentionPct", Number)            \
  F(std::string, retention_limit_pct, "retentionLimitPct", Number) \
  F(std::string, advance_pct, "advancePct", Number)                \
  F(std::string, recovery_pct, "recoveryPct", Number)              \
  F(std::string, vat_pct, "vatPct", Number)                        \
  F(std::string, mos_pct, "mosPct", Number)                        \
  F(int32_t, ipa_days, "ipaDays")                                  \
  F(int32_t, ipc_days, "ipcDays")                                  \
  F(int32_t, pay_days, "payDays")                                  \
  F(CodeText<CutoffRule>, cutoff_rule, "cutoffRule", ByBody)       \
  F(std::optional<int32_t>, cutoff_day, "cutoffDay")

#define PROJECT_DEFAULTS_FIELDS(F) \
  CONTRACT_HEAD_FIELDS(F)          \
  PAYMENT_TERMS_FIELDS(F)          \
  F(std::vector<CodeText<PrecedenceSource>>, precedence, "precedence", ByBody)
CVZ_RECORD_ARRAY(ProjectDefaults, PROJECT_DEFAULTS_FIELDS)

}  // namespace corvane
