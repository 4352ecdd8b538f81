// Stored commercial audit runs. load_audit_run itself is declared in
// reads.h, since other areas read runs.
#pragma once

#include "repo/control/reads.h"
