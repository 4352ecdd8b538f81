#include "repo/admin/user_settings.h"

#include "repo/admin/reads.h"
#include "repo/common/rows.h"
#include "util/json_input.h"
#include "util/json_text.h"
#include "util/sqlite.h"

namespace corvane {
namespace {

// Validates without building a document and stops as soon as the nesting
// goes too deep, so a hostile value costs little.
class DepthCheck : public nlohmann::json_sax<JsonIn> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool enter() { return ++depth_ <= kMaxSettingDepth; }
  bool leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
};

}  // namespace

bool is_setting_json(std::string_view text) {
  // The parser would skip a byte-order mark, which standard JSON does not allow.
  if (text.starts_with("\xEF\xBB\xBF")) return false;
  DepthCheck check;
  try {
    return sax_parse_json(text, check);
  } catch (const std::exception&) {
    return false;
  }
}

Result<std::map<std::string, std::string>> get_user_settings(Connection& conn, const Session& s) {
  auto st = conn.query("SELECT key, value FROM user_settings WHERE user_id = ?1", s.user_id);
  if (!st.ok()) return std::move(st).error();
  std::map<std::string, std::string> out;
  CVZ_TRY_STATUS(for_each_row(*st, [&] { out[st->text(0)] = st->text(1); }));
  return out;
}

Status set_user_setting(Connection& conn, const Session& s, std::string_view key, std::string_view value_json) {
  if (key.empty() || key.size() > kMaxSettingKeyBytes) return CommandError::invalid("Invalid setting name.");
  // Both value rules give the same answer; the cheap one goes first.
  if (value_json.size() > kMaxSettingValueBytes || !is_setting_json(value_json))
    return CommandError::invalid("Invalid setting value.");
  return conn.execute(
      "INSERT INTO user_settings (user_id, key, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (user_id, key) DO UPDATE SET value = excluded.value",
      s.user_id, key, value_json);
}

// A stored text that does not read as a whole record gives the whole default
// record, never a mix of the two: the row may have been written by the
// general settings commands above, which do not check it.
// The default proposes the workspace's name as the company, so that a report
// carries a header before anyone has typed one; a saved setup keeps its own,
// an empty one included.
Result<PageSetup> load_page_setup(Connection& conn, int32_t user_id) {
  CVZ_TRY_ASSIGN(Statement st,
                 conn.query("SELECT value FROM user_settings WHERE user_id = ?1 AND key = 'pageSetup'", user_id));
  CVZ_TRY_ASSIGN(const bool has_row, st.step());
  if (has_row) {
    const JsonInput parsed = parse_json_input(st.text_view(0));
    PageSetup setup;
    if (parsed.ok() && !Codec<PageSetup>::read(parsed.value, setup)) return setup;
  }
  PageSetup setup = default_page_setup();
  CVZ_TRY_ASSIGN(Statement ws, conn.query("SELECT name FROM workspace WHERE id = 1"));
  CVZ_TRY_ASSIGN(const bool has_workspace, ws.step());
  if (has_workspace) setup.company = ws.text(0);
  return setup;
}

}  // namespace corvane
