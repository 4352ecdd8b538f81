// Not built yet: commercial registers and contractual notices. The rows and argument records are final, so the
// front end's bindings are; each command answers "This command is not
// available yet." once its arguments are read and its gate passed. The area
// that builds them moves these rows, with their bodies, into its own file.
#include "commands/areas.h"
#include "commands/command.h"

namespace corvane {

#define LIST_REGISTER_ARGS(F)         \
  F(int32_t, project_id, "projectId") \
  F(std::string, register_key, "register")
CVZ_ARGS(ListRegisterArgs, LIST_REGISTER_ARGS)

#define NEW_REGISTER_REF_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(std::string, register_key, "register")
CVZ_ARGS(NewRegisterRefArgs, NEW_REGISTER_REF_ARGS)

#define SAVE_REGISTER_ROW_ARGS(F)          \
  F(int32_t, project_id, "projectId")      \
  F(int32_t, version, "version")           \
  F(std::string, register_key, "register") \
  F(AnyObject, row, "row")
CVZ_ARGS(SaveRegisterRowArgs, SAVE_REGISTER_ROW_ARGS)

#define DELETE_REGISTER_ROW_ARGS(F) \
  F(int32_t, id, "id")              \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteRegisterRowArgs, DELETE_REGISTER_ROW_ARGS)

#define SET_PRICE_WEIGHTS_ARGS(F)     \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Json, weights, "weights")
CVZ_ARGS(SetPriceWeightsArgs, SET_PRICE_WEIGHTS_ARGS)

#define EXPORT_REGISTER_ARGS(F)            \
  F(int32_t, project_id, "projectId")      \
  F(std::string, register_key, "register") \
  F(std::string, path, "path")
CVZ_ARGS(ExportRegisterArgs, EXPORT_REGISTER_ARGS)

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
  t.push_back(pending<ListRegisterArgs, Unbuilt<"RegisterView">>(
      "list_register", Gate::Session, "One commercial register with its definition and rows."));
  t.push_back(
      pending<NewRegisterRefArgs, std::string>("new_register_ref", Gate::Session, "The next reference of a register."));
  t.push_back(pending<SaveRegisterRowArgs, int32_t>("save_register_row", Gate::Session, "Saves a register row."));
  t.push_back(pending<DeleteRegisterRowArgs, void>("delete_register_row", Gate::Session, "Deletes a register row."));
  t.push_back(pending<SetPriceWeightsArgs, void>("set_price_weights", Gate::Session,
                                                 "Stores the project's price-adjustment weights."));
  t.push_back(
      pending<ExportRegisterArgs, void>("export_register", Gate::Session, "Writes a register workbook to path."));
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
