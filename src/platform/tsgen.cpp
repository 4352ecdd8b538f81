// Writes the front end's typed bindings from the command table, so the two
// cannot drift apart.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/jobs.h"
#include "commands/command_table.h"
#include "domain/valuation/records.h"

using namespace corvane;

namespace {
std::string camel_binding_name(std::string_view name) {
  std::string out;
  bool up = false;
  for (char c : name) {
    if (c == '_') {
      up = true;
      continue;
    }
    out.push_back(up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    up = false;
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: corvane_tsgen OUTPUT\n";
    return 2;
  }
  TsEmitter types;
  // The job-progress event's payload travels outside the command table.
  Codec<JobProgress>::ts(types);
  // So does what a refusal of kind "issued" carries.
  const std::string issued = Codec<IssuedChange>::ts(types);
  std::ostringstream cmds;
  std::ostringstream names;
  // Answers first, so every record an answer holds gets its row maker.
  std::vector<std::string> results;
  types.answers = true;
  for (const auto& c : command_table()) results.push_back(c.result_ts(types));
  types.answers = false;
  size_t n = 0;
  for (const auto& c : command_table()) {
    const std::string& result = results[n++];
    std::string args_type = c.args_ts(types);
    // A writer takes the answer to the question of figures sent out beside
    // its own arguments (the dispatcher reads it for every command).
    if (c.writes) args_type = c.args.empty() ? "ConfirmIssued" : args_type + " & ConfirmIssued";
    names << "  | \"" << c.name << "\"\n";
    cmds << "/** " << c.doc << " */\n";
    cmds << "export function " << camel_binding_name(c.name) << "(args: " << args_type
         << (c.args.empty() ? " = {}" : "") << "): Promise<" << result << "> {\n"
         << "  return invoke<" << result << ">(\"" << c.name << "\", args);\n}\n\n";
  }
  std::ostringstream out;
  out << "// Generated from the command table by corvane_tsgen; do not edit.\n"
      << "import { invoke } from \"../invoke\";\n\n"
      << "export const JOB_PROGRESS_EVENT = \"job://progress\";\n"
      << "export const FILE_OPENED_EVENT = \"file://opened\";\n\n"
      << "export type CommandErrorKind = \"database\" | \"notFound\" | \"invalid\" | \"forbidden\" | "
         "\"notLoggedIn\" | \"noWorkspace\" | \"conflict\" | \"issued\";\n"
      << "export interface CommandError {\n  kind: CommandErrorKind;\n  message: string;\n"
         "  currentVersion?: number;\n  issued?: "
      << issued << ";\n}\n\n";
  out << "// The answer to the question a write that would move figures sent out raised:\n"
      << "// the fingerprint of the change it showed sends the write again, confirmed for\n"
      << "// that change alone. Every command that writes takes it.\n"
      << "export interface ConfirmIssued {\n  " << kConfirmIssuedKey << "?: string;\n}\n\n";
  for (const auto& d : types.declarations()) out << d << "\n";
  // Every enumeration above by name, so the front end can hold each to a
  // label table.
  out << "export const ENUMERATIONS = {\n";
  for (const auto& [name, values] : types.enumerations()) out << "  " << name << ": " << values << ",\n";
  out << "} as const;\nexport type EnumerationName = keyof typeof ENUMERATIONS;\n\n";
  out << "export type CommandName =\n" << names.str() << "  ;\n\n" << cmds.str();
  out << "// Builds each answer record from a row of its values, by its keys' JSON text.\n"
      << "export const ROW_MAKERS: ReadonlyMap<string, (r: unknown[]) => Record<string, unknown>> = new Map<\n"
      << "  string,\n  (r: unknown[]) => Record<string, unknown>\n>([\n";
  for (const auto& [keys, maker] : types.makers()) {
    std::string key;
    record_detail::append_json_string(key, keys);
    out << "  [" << key << ", " << maker << "],\n";
  }
  out << "]);\n";

  std::filesystem::path path(argv[1]);
  std::filesystem::create_directories(path.parent_path());
  std::string text = out.str();
  {
    std::ifstream existing(path, std::ios::binary);
    std::stringstream old;
    old << existing.rdbuf();
    if (existing && old.str() == text) return 0;  // unchanged: keep the timestamp
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return f ? 0 : 1;
}
