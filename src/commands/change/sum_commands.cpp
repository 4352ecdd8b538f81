// Commands of the provisional and prime-cost sums window: the statement of
// sums at a cut-off and the instructions that spend them. Each reads its
// arguments and calls one repository operation.
#include "commands/areas.h"
#include "commands/command.h"
#include "repo/change/sums.h"

namespace corvane {

// Shows how far the provisional sums are spent and maintains the instructions that spend them. The
// statement and the instructions are read by two separate commands for the same project, and the
// statement alone takes a cut-off. Saving or deleting an instruction does not return new sums, so
// a caller that shows both has to ask for the statement again afterwards.
#define LIST_SUMS_ARGS(F)             \
  F(int32_t, project_id, "projectId") \
  F(std::optional<std::string>, cutoff, "cutoff", Date)
CVZ_ARGS(ListSumsArgs, LIST_SUMS_ARGS)

#define LIST_INSTRUCTIONS_ARGS(F) F(int32_t, project_id, "projectId")
CVZ_ARGS(ListInstructionsArgs, LIST_INSTRUCTIONS_ARGS)

#define SAVE_INSTRUCTION_ARGS(F)      \
  F(int32_t, project_id, "projectId") \
  F(int32_t, version, "version")      \
  F(Instruction, instruction, "instruction")
CVZ_ARGS(SaveInstructionArgs, SAVE_INSTRUCTION_ARGS)

#define DELETE_INSTRUCTION_ARGS(F) \
  F(int32_t, id, "id")             \
  F(int32_t, version, "version")
CVZ_ARGS(DeleteInstructionArgs, DELETE_INSTRUCTION_ARGS)

namespace {

Result<std::vector<SumRow>> cmd_list_sums(CommandContext& ctx, const ListSumsArgs& a) {
  // The cut-off stays optional down to the repository, which keeps a missing date distinct from
  // any real one.
  return load_ps_statement(ctx.db(), ctx.user(), a.project_id, a.cutoff);
}

Result<std::vector<Instruction>> cmd_list_instructions(CommandContext& ctx, const ListInstructionsArgs& a) {
  return load_ps_instructions(ctx.db(), ctx.user(), a.project_id);
}

Result<int32_t> cmd_save_instruction(CommandContext& ctx, const SaveInstructionArgs& a) {
  // One call covers both a new and an existing instruction. project_id and version have the same
  // type, so swapping them would still compile.
  return upsert_ps_instruction(ctx.db(), ctx.user(), a.project_id, a.version, a.instruction);
}

Status cmd_delete_instruction(CommandContext& ctx, const DeleteInstructionArgs& a) {
  // Works from the instruction's id and the version; the project is not among the arguments.
  return delete_ps_instruction(ctx.db(), ctx.user(), a.id, a.version);
}

}  // namespace

// The two lists carry reading(), the save and the deletion do not. A command added here needs the
// same choice, since the mark is set by hand and not derived from the handler.
void add_sum_commands(std::vector<CommandSpec>& t) {
  t.push_back(
      command<&cmd_list_sums>("list_sums", Gate::Session, "The provisional sums with what was spent up to cutoff.")
          .reading());
  t.push_back(command<&cmd_list_instructions>("list_instructions", Gate::Session, "The provisional-sum instructions.")
                  .reading());
  t.push_back(
      command<&cmd_save_instruction>("save_instruction", Gate::Session, "Saves a provisional-sum instruction."));
  t.push_back(
      command<&cmd_delete_instruction>("delete_instruction", Gate::Session, "Deletes a provisional-sum instruction."));
}

}  // namespace corvane
