// Not built yet: contractual notices. The rows and argument records are
// final, so the front end's bindings are; each command answers "This command
// is not available yet." once its arguments are read and its gate passed. The
// area that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define SAVE_NOTICE_TEMPLATE_ARGS(F) F(AnyObject, notice_template, "template")
CVZ_ARGS(SaveNoticeTemplateArgs, SAVE_NOTICE_TEMPLATE_ARGS)

#define DELETE_NOTICE_TEMPLATE_ARGS(F) F(int32_t, id, "id")
CVZ_ARGS(DeleteNoticeTemplateArgs, DELETE_NOTICE_TEMPLATE_ARGS)

#define LIST_NOTICES_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListNoticesArgs, LIST_NOTICES_ARGS)

#define DRAFT_NOTICE_ARGS(F)          \
  F(int32_t, project_id, "projectId") \
  F(int32_t, template_id, "templateId")
CVZ_ARGS(DraftNoticeArgs, DRAFT_NOTICE_ARGS)

#define SAVE_NOTICE_ARGS(F)           \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(AnyObject, notice, "notice")
CVZ_ARGS(SaveNoticeArgs, SAVE_NOTICE_ARGS)

#define DELETE_NOTICE_ARGS(F) \
  F(int32_t, id, "id")        \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteNoticeArgs, DELETE_NOTICE_ARGS)

#define EXPORT_NOTICE_LETTER_ARGS(F) \
  F(int32_t, id, "id")               \
  F(std::string, path, "path")
CVZ_ARGS(ExportNoticeLetterArgs, EXPORT_NOTICE_LETTER_ARGS)

void add_pending_registers_commands(std::vector<CommandSpec>& t) {
  t.push_back(pending<NoArgs, std::vector<Unbuilt<"NoticeTemplate">>>("list_notice_templates", Gate::Session,
                                                                      "The notice templates."));
  t.push_back(
      pending<SaveNoticeTemplateArgs, int32_t>("save_notice_template", Gate::Session, "Saves a notice template."));
  t.push_back(
      pending<DeleteNoticeTemplateArgs, void>("delete_notice_template", Gate::Session, "Deletes a notice template."));
  t.push_back(pending<ListNoticesArgs, std::vector<Unbuilt<"Notice">>>(
      "list_notices", Gate::Session, "The project's notices with their time-bar state."));
  t.push_back(pending<DraftNoticeArgs, Unbuilt<"Notice">>("draft_notice", Gate::Session,
                                                          "A new notice drafted from a template."));
  t.push_back(pending<SaveNoticeArgs, int32_t>("save_notice", Gate::Session, "Saves a notice."));
  t.push_back(pending<DeleteNoticeArgs, void>("delete_notice", Gate::Session, "Deletes a notice."));
  t.push_back(
      pending<ExportNoticeLetterArgs, void>("export_notice_letter", Gate::Session, "Writes a notice letter to path."));
}

}  // namespace corvane
