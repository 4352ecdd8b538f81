/*
 * Checks for an update and, for any command other than check_update, goes on to download, verify
 * and install what the check found. A failed check or download ends the call with a rejected text.
 * A failed install does not: the verified file is still there, so the answer is ok with its path
 * and the reason.
 */
#include "platform/update_service.h"

#include "platform/updater.h"

namespace corvane {
namespace {

Json update_refused(const std::string& text) { return Json{{"rejected", text}}; }

}  // namespace

Json update_service(const std::string& cmd, const std::filesystem::path& config_dir,
                    const std::filesystem::path& program) {
  const UpdateSettings settings = load_update_settings(config_dir);
  // Having no server is a normal state for a check but a refusal for an install, so this test
  // comes before the general one.
  if (cmd == "check_update" && !settings.enabled())
    return Json{{"ok", Json{{"configured", false}, {"current", CORVANE_VERSION}, {"version", nullptr}, {"notes", ""}}}};
  if (!settings.enabled()) return update_refused("No update server is configured.");
  // A remembered recent check can answer here, so an install soon after a check need not ask the
  // server again.
  const UpdateCheck check = check_for_update(settings, config_dir, CORVANE_VERSION);
  if (check.status == UpdateCheck::Status::Failed) return update_refused(check.error);
  if (cmd == "check_update") {
    Json offered = check.manifest ? Json(check.manifest->version) : Json(nullptr);
    return Json{{"ok", Json{{"configured", true},
                            {"current", CORVANE_VERSION},
                            {"version", std::move(offered)},
                            {"notes", check.manifest ? check.manifest->notes : std::string()}}}};
  }
  if (!check.manifest) return update_refused("No update is available.");
  const UpdateDownload got = download_and_verify(settings, *check.manifest, config_dir / "updates");
  if (got.status != UpdateDownload::Status::Verified) return update_refused(got.error);
  // No value means the program was replaced; a text becomes the reason.
  std::optional<std::string> not_installed =
      program.empty() ? std::optional<std::string>("Corvane serving a browser does not replace its own program.")
                      : install_update(settings, *check.manifest, got.path, program);
  return Json{{"ok", Json{{"version", check.manifest->version},
                          {"path", got.path.string()},
                          {"installed", !not_installed},
                          {"reason", not_installed.value_or("")}}}};
}

}  // namespace corvane
