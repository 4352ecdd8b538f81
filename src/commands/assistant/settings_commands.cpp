// The user's own assistant settings and consent. No window access, edition or
// membership is checked: every signed-in user keeps their own.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/assistant/settings.h"

namespace corvane {

// The spelling of "apiKey" matters: exempt_key() matches it exactly to leave the key out of the
// general text check. Under another name the key would be checked like any other text.
#define SAVE_AI_SETTINGS_ARGS(F)      \
  F(AiSettings, settings, "settings") \
  F(std::optional<std::string>, api_key, "apiKey", Secret)
CVZ_ARGS(SaveAiSettingsArgs, SAVE_AI_SETTINGS_ARGS)

namespace {

Result<AiSettings> cmd_get_ai_settings(CommandContext& ctx, const NoArgs&) {
  return load_ai_settings(ctx.db(), ctx.user(), *ctx.state.credentials);
}

// The key is handed on as an optional, so save_ai_settings() can tell a call that leaves the key
// out from one that sends an empty text.
Status cmd_save_ai_settings(CommandContext& ctx, const SaveAiSettingsArgs& a) {
  return save_ai_settings(ctx.db(), ctx.user(), *ctx.state.credentials, a.settings, a.api_key);
}

Status cmd_accept_ai_consent(CommandContext& ctx, const NoArgs&) { return accept_ai_consent(ctx.db(), ctx.user()); }

}  // namespace

// Only the first row is marked reading(); the other two store something for the user.
void add_assistant_settings_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_get_ai_settings>("get_ai_settings", Gate::Session, "The user's assistant settings.").reading());
  t.push_back(command<&cmd_save_ai_settings>(
      "save_ai_settings", Gate::Session,
      "Stores the user's assistant settings; a given apiKey goes to the credential store."));
  t.push_back(command<&cmd_accept_ai_consent>("accept_ai_consent", Gate::Session,
                                              "Records the user's consent to the assistant."));
}

}  // namespace corvane
