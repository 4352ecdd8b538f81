// The lines of one certificate as the certificate view shows them: each live
// subcontract line with its previous, cumulative and this-certificate
// quantities and its amount to date, rounded line by line.
#pragma once

#include <vector>

#include "domain/subcontract/records.h"
#include "domain/subcontract/valuation.h"

namespace corvane {

// One element per line, in the lines' order; a line without a quantity in a
// map counts 0. Quantities held for lines not given are not shown.
std::vector<ScCertLine> build_sc_cert_lines(const std::vector<ScLine>& lines, const ScCertQuantities& current,
                                            const ScCertQuantities& previous);

// "A.1.2 / S-04", the item's reference alone, or the sub-item code alone.
std::string sc_cert_line_reference(const ScLine& line);

}  // namespace corvane
