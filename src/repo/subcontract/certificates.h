// A subcontract's certificates: the view of one certificate, opening the
// next, its quantities, its entered values and its life cycle. A subcontract
// has at most one open certificate (draft or submitted), always its latest;
// only an open certificate can be changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "domain/subcontract/records.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

inline constexpr const char* kCertificateNotFound = "Certificate not found.";

// The subcontract of a live certificate; "Certificate not found." otherwise.
Result<int32_t> lookup_sc_cert_subcontract(Connection& conn, int32_t cert_id);

// Read access with membership, then the certificate with its lines and
// figures, read as of one moment.
Result<ScCertDetail> load_sc_cert_detail(Connection& conn, const Session& s, int32_t cert_id);

// A new draft numbered after the latest certificate, which must be certified
// or paid and have an earlier cut-off; its quantities are copied. Returns the
// new id.
Result<int32_t> open_next_sc_cert(Connection& conn, const Session& s, int32_t subcontract_id, int32_t version,
                                  const std::string& cutoff);

// A live draft or submitted certificate's subcontract and project.
Result<std::pair<int32_t, int32_t>> check_sc_cert_editable(Connection& conn, int32_t cert_id);

// Cumulative quantities, given as such or as this certificate's own; no audit.
Status apply_sc_cert_quantities(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                                const std::vector<ScQtyEdit>& edits);

// Materials on site, deductions with their note, and the reference; no audit.
Status apply_sc_cert_values(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                            const std::string& mos, const std::string& ded, const std::string& ded_note,
                            const std::string& reference);

// submit, certify, reopen or delete, dated `on` or today.
Status apply_sc_cert_transition(Connection& conn, const Session& s, int32_t cert_id, int32_t version,
                                const CodeText<ScCertAction>& action, const std::optional<std::string>& on);

// Writes the certificate workbook to `path` and records the export.
Status export_sc_cert_workbook(Connection& conn, const Session& s, int32_t cert_id, const std::string& path);

}  // namespace corvane
