// The walk over a query's rows that every reader shares: step, stop at the
// end, hand each row to the caller's code, and give back the first failure,
// whether of a step or of the caller's code.
//
//   CVZ_TRY_STATUS(for_each_row(st, [&] { out.push_back({st.int32(0), st.text(1)}); }));
//
// The code may answer a Status (to fail, or `return {};` to pass over a row)
// or nothing.
#pragma once

#include <type_traits>

#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

template <class F>
Status for_each_row(Statement& st, F&& on_row) {
  for (;;) {
    CVZ_TRY_ASSIGN(const bool row, st.step());
    if (!row) return {};
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      on_row();
    } else {
      CVZ_TRY_STATUS(on_row());
    }
  }
}

}  // namespace corvane
