// Storing the page setup; it is read back by load_page_setup
// (repo/admin/reads.h), beside the general settings commands.
#include "repo/reports/page_setup.h"

#include <array>
#include <string_view>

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
