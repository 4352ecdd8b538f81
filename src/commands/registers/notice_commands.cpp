// Commands of the contractual notices: the workspace's notice templates, a
// project's notices, drafting, saving, deleting and the letter. Each reads its
// arguments and calls one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/registers/notice_letter.h"
#include "repo/registers/notice_templates.h"
#include "repo/registers/notices.h"

namespace corvane {

// The member is called notice_template because template is a C++ keyword and cannot name a field.
// Callers still send the argument as "template".
#define SAVE_NOTICE_TEMPLATE_ARGS(F) F(NoticeTemplate, notice_template, "template")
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
  F(Notice, notice, "notice")
CVZ_ARGS(SaveNoticeArgs, SAVE_NOTICE_ARGS)

#define DELETE_NOTICE_ARGS(F) \
  F(int32_t, id, "id")        \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteNoticeArgs, DELETE_NOTICE_ARGS)

#define EXPORT_NOTICE_LETTER_ARGS(F) \
  F(int32_t, id, "id")               \
  F(std::string, path, "path", Path)
CVZ_ARGS(ExportNoticeLetterArgs, EXPORT_NOTICE_LETTER_ARGS)

namespace {

// Templates belong to the workspace, so no project is passed; the user is the only context besides
// the connection.
Result<std::vector<NoticeTemplate>> cmd_list_notice_templates(CommandContext& ctx, const NoArgs&) {
  return load_notice_templates(ctx.db(), ctx.user());
}

// Saves the template as one object, with no version argument, unlike save_notice.
Result<int32_t> cmd_save_notice_template(CommandContext& ctx, const SaveNoticeTemplateArgs& a) {
  return save_notice_template(ctx.db(), ctx.user(), a.notice_template);
}

Status cmd_delete_notice_template(CommandContext& ctx, const DeleteNoticeTemplateArgs& a) {
  return delete_notice_template(ctx.db(), ctx.user(), a.id);
}

Result<std::vector<Notice>> cmd_list_notices(CommandContext& ctx, const ListNoticesArgs& a) {
  return load_notices(ctx.db(), ctx.user(), a.project_id);
}

// Needs both the project and the template, since the draft is made from one for the other. The two
// ids are int32_t and have to stay in this order.
Result<Notice> cmd_draft_notice(CommandContext& ctx, const DraftNoticeArgs& a) {
  return draft_notice_from_template(ctx.db(), ctx.user(), a.project_id, a.template_id);
}

// Takes the same Notice type that draft_notice and list_notices return, so a draft can be edited
// and sent back as it is. New and existing notices share this upsert, and no notice id is passed
// beside the object.
Result<int32_t> cmd_save_notice(CommandContext& ctx, const SaveNoticeArgs& a) {
  return upsert_notice(ctx.db(), ctx.user(), a.project_id, a.version, a.notice);
}

// The notice's own id identifies it; the project id that saving needs is not passed.
Status cmd_delete_notice(CommandContext& ctx, const DeleteNoticeArgs& a) {
  return delete_notice(ctx.db(), ctx.user(), a.id, a.version);
}

// Works from a notice id, not from a Notice sent by the caller, so text that has not been saved
// cannot reach the letter through this call.
Status cmd_export_notice_letter(CommandContext& ctx, const ExportNoticeLetterArgs& a) {
  return export_notice_letter(ctx.db(), ctx.user(), a.id, a.path);
}

}  // namespace

void add_notice_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_notice_templates>("list_notice_templates", Gate::Session, "The notice templates.").reading());
  t.push_back(command<&cmd_save_notice_template>("save_notice_template", Gate::Session, "Saves a notice template."));
  t.push_back(
      command<&cmd_delete_notice_template>("delete_notice_template", Gate::Session, "Deletes a notice template."));
  t.push_back(
      command<&cmd_list_notices>("list_notices", Gate::Session, "The project's notices with their time-bar state.")
          .reading());
  // Marked reading() because it hands back a draft; storing it takes a separate save_notice call,
  // which is registered without the mark.
  t.push_back(
      command<&cmd_draft_notice>("draft_notice", Gate::Session, "A new notice drafted from a template.").reading());
  t.push_back(command<&cmd_save_notice>("save_notice", Gate::Session, "Saves a notice."));
  t.push_back(command<&cmd_delete_notice>("delete_notice", Gate::Session, "Deletes a notice."));
  // The letter is written to a file the caller names, yet the entry is marked reading() like the
  // lists, in contrast to the saves and deletes.
  t.push_back(
      command<&cmd_export_notice_letter>("export_notice_letter", Gate::Session, "Writes a notice letter to path.")
          .reading());
}

}  // namespace corvane
