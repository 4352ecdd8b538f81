// Reading and storing the page setup. A stored text that does not read as a
// whole record gives the whole default record, never a mix of the two: the
// row may have been written by the general settings commands, which do not
// check it.
#include "repo/reports/page_setup.h"

#include <array>
#include <string_view>

#include "repo/reports/reads.h"
#include "util/json_input.h"

namespace corvane {

namespace {

constexpr std::array<std::string_view, 3> kPapers = {"a4", "a3", "us-letter"};
constexpr std::array<std::string_view, 3> kOrientations = {"auto", "portrait", "landscape"};

template <std::size_t N>
bool in_list(const std::array<std::string_view, N>& list, std::string_view v) {
  for (auto w : list)
    if (w == v) return true;
  return false;
}

}  // namespace

Result<PageSetup> load_page_setup(Connection& conn, int32_t user_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT value FROM user_settings WHERE user_id = ?1 AND key = 'pageSetup'", user_id));
  CVZ_TRY_ASSIGN(const bool has_row, st.step());
  if (!has_row) return default_page_setup();
  const JsonInput parsed = parse_json_input(st.text_view(0));
  if (!parsed.ok()) return default_page_setup();
  PageSetup setup;
  if (Codec<PageSetup>::read(parsed.value, setup)) return default_page_setup();
  return setup;
}

Status save_page_setup(Connection& conn, const Session& s, const PageSetup& setup) {
  if (!in_list(kPapers, setup.paper) || !in_list(kOrientations, setup.orientation))
    return CommandError::invalid("Choose a paper size and orientation.");
  std::string text;
  try {
    text = to_json_text(setup);
  } catch (const std::exception&) {
    text = "{}";  // reads back as the default record
  }
  return conn.execute(
      "INSERT INTO user_settings (user_id, key, value) VALUES (?1, 'pageSetup', ?2) "
      "ON CONFLICT (user_id, key) DO UPDATE SET value = excluded.value",
      s.user_id, text);
}

}  // namespace corvane
