// A file path the user got wrong, through the dispatcher: every command that
// writes or reads a file the user named answers in words that say what to do,
// never in the system's text, after its own prefix and with its own kind. A
// job's answer is the error of its final report.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/reports_fixture.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class FilePathWords : public ReportsFixture {};

// How the path is wrong.
enum class Bad { MissingFolder, FileOnTheWay, LongName, Folder, MissingFile, Empty, Device, Pipe };

// One row per command under test. The loop below derives the expected words and kind from `reads`
// and `prefix`, so a new command needs a row and no code of its own.
struct Command {
  const char* name;
  // Added to the made-up file names so that a refusal is about the path, not about a wrong ending.
  const char* extension;
  // Decides three things: whether the missing-file case runs, which words a missing folder gets,
  // and which error kind is expected.
  bool reads;
  std::string prefix;  // before the words; none for a folder given to a writer
  // A function and not a ready object, because the path differs from case to case and version() is
  // read afresh for each call.
  std::function<JsonIn(const std::string& path)> args;
};

TEST_F(FilePathWords, EveryFileCommandSaysWhatToDo) {
  add_item({.bill = add_bill("1"), .ref = "A", .qty = "2", .rate = "10"});
  // export_notice_letter needs a real notice, or it could fail over the id before it ever looked
  // at the path.
  const JsonIn notice = {{"no", "N-001"},    {"type", "claim"},    {"clause", "20.1"},  {"days", 28},
                         {"recipient", "E"}, {"subject", "Delay"}, {"status", "draft"}, {"body", "Text"}};
  const Envelope saved = call("save_notice", {{"projectId", project}, {"version", version()}, {"notice", notice}});
  // Stops the test here, since the next line reads an id that a failed save would not hold.
  ASSERT_TRUE(is_ok(saved)) << message_of(saved);
  const int32_t notice_id = saved.value.get<int32_t>();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a command meets it. Paths such as plain.txt/f.zip then run through a file as if it were a
  // folder.
  std::ofstream(dir.path / "plain.txt") << "a file, not a folder";
  // Nobody writes into it: a reader that opened it as a file would wait for ever.
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  // Taken before the commands run, because the fixture already has a project; the last check
  // compares against this number and not against zero.
  const int64_t projects = count("SELECT COUNT(*) FROM projects");
  const std::string now = now_timestamp();
  const int32_t subcontractor = insert(
      "INSERT INTO subcontractors (uuid, name, created_at, updated_at) VALUES (?1, 'Acme', ?2, ?2)", new_ulid(), now);
  // Gives verify_sc_application a real subcontract to name, so that the path is the one thing
  // wrong with its call.
  const int32_t subcontract = insert(
      "INSERT INTO subcontracts (uuid, project_id, subcontractor_id, ref, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'SC-001', ?4, ?4)",
      new_ulid(), project, subcontractor, now);

  // The lambdas that capture by reference use locals and fixture members, which outlive this list
  // because it is used only within the test.
  const std::vector<Command> commands = {
      {"export_diagnostics", ".zip", false, "",
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
      {"export_cvz", ".cvz", false, "Could not write the file: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}};
       }},
      {"export_boq_excel", ".xlsx", false, "Could not write the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}, {"forEditing", false}};
       }},
      {"export_notice_letter", ".docx", false, "Could not write the letter: ",
       [&](const std::string& p) {
         return JsonIn{{"id", notice_id}, {"path", p}};
       }},
      {"start_project_backup", ".zip", false, "Could not write the zip: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}};
       }},
      {"start_report_export", ".pdf", false, "Could not write the PDF: ",
       [&](const std::string& p) {
         return JsonIn{
             {"projectId", project}, {"key", "boq"}, {"params", JsonIn::object()}, {"format", "pdf"}, {"path", p}};
       }},
      {"read_cvz_info", ".cvz", true, "Cannot open the file: ",
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
      {"import_cvz_new", ".cvz", true, "Cannot open the file: ",
       [&](const std::string& p) {
         // Everything but the path is meant to be acceptable, so an import that went ahead would
         // show up as an extra project at the end.
         return JsonIn{{"path", p}, {"epsNodeId", root_node}, {"code", "NEW"}, {"name", "New"}};
       }},
      {"merge_cvz", ".cvz", true, "Cannot open the file: ",
       [&](const std::string& p) {
         return JsonIn{{"path", p}, {"projectId", project}, {"version", version()}, {"force", JsonIn::array()}};
       }},
      {"start_xer_import", ".xer", true, "Cannot open the file: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}};
       }},
      {"import_irs", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"version", version()}, {"path", p}};
       }},
      {"preview_boq_import", ".xlsx", true, "Cannot read the workbook: ",
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
      {"preview_boq_updates", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}};
       }},
      {"import_boq_updates", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"version", version()}, {"path", p}};
       }},
      {"import_rate_library", ".xlsx", true, "Cannot read the workbook: ",
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
      {"import_fee_schedule", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"version", version()}, {"path", p}};
       }},
      {"verify_sc_application", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"subcontractId", subcontract}, {"path", p}};
       }},
      {"upload_dashboard_inputs", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"version", version()}, {"path", p}, {"apply", false}};
       }},
      {"import_takeover", ".xlsx", true, "Cannot read the workbook: ",
       [&](const std::string& p) {
         return JsonIn{{"projectId", project}, {"path", p}};
       }},
      // Before its extension names no format it reads.
      {"preview_boq_import", ".txt", true, "Cannot read the workbook: ",
       [](const std::string& p) {
         return JsonIn{{"path", p}};
       }},
  };

  struct Case {
    Bad bad;
    const char* what;
  };
  const Case cases[] = {
      {Bad::MissingFolder, "a folder that is not there"},
      {Bad::FileOnTheWay, "a file where a folder should be"},
      {Bad::LongName, "a 300-character name"},
      {Bad::Folder, "a folder"},
      {Bad::MissingFile, "a file that is not there"},
      {Bad::Empty, "no path at all"},
      {Bad::Device, "a device"},
      {Bad::Pipe, "a pipe"},
  };
  for (const Command& c : commands) {
    for (const Case& k : cases) {
      if (k.bad == Bad::MissingFile && !c.reads) continue;  // a writer makes it
      // The last branch is MissingFile, so a new Bad value without a branch of its own would
      // silently be tested as a missing file. The device and the pipe carry no extension, so a
      // reader has to refuse them for what they are before it judges the name. 300 characters is
      // over the 255-byte limit that common file systems put on one name.
      const fs::path path = k.bad == Bad::MissingFolder  ? dir.path / "no" / "such" / (std::string("f") + c.extension)
                            : k.bad == Bad::FileOnTheWay ? dir.path / "plain.txt" / (std::string("f") + c.extension)
                            : k.bad == Bad::LongName     ? dir.path / (std::string(300, 'n') + c.extension)
                            : k.bad == Bad::Folder       ? dir.path / (std::string("taken") + c.extension)
                            : k.bad == Bad::Empty        ? fs::path()
                            : k.bad == Bad::Device       ? fs::path("/dev/null")
                            : k.bad == Bad::Pipe         ? dir.path / "pipe"
                                                         : dir.path / (std::string("gone") + c.extension);
      // Several commands share an extension and so the same folder, such as taken.xlsx;
      // create_directories accepts one that already exists.
      if (k.bad == Bad::Folder) fs::create_directories(path);
      const std::string missing = "The file " + path.string() + " does not exist.";
      std::string words;
      // A missing folder and a file in its place read alike: a reader hears that its file does not
      // exist, a writer that it should choose a folder that exists.
      switch (k.bad) {
        case Bad::MissingFolder:
        case Bad::FileOnTheWay: words = c.reads ? missing : "Choose a folder that exists."; break;
        case Bad::LongName: words = "The file name is too long."; break;
        case Bad::Folder: words = "Choose a file, not a folder."; break;
        case Bad::MissingFile: words = missing; break;
        case Bad::Empty: words = "Choose a file."; break;
        case Bad::Device:
        case Bad::Pipe: words = "Choose a file, not a device or a pipe."; break;
      }
      // A destination that is no file at all is refused before writing: in words alone.
      const bool bare =
          !c.reads && (k.bad == Bad::Folder || k.bad == Bad::Empty || k.bad == Bad::Device || k.bad == Bad::Pipe);
      // For start_report_export, a folder as the path gives just "Choose a file, not a folder.",
      // while a name that is too long gives "Could not write the PDF: The file name is too long."
      const std::string message = bare ? words : c.prefix + words;
      // Readers always expect "invalid". A writer expects it only for the bare refusals; a failure
      // met while writing is "database", also for export_diagnostics, whose empty prefix makes
      // both kinds of message look the same.
      const std::string kind = c.reads || bare ? "invalid" : "database";

      SCOPED_TRACE(std::string(c.name) + " " + c.extension + " with " + k.what);
      const Envelope e = call(c.name, c.args(path.string()));
      // A command that starts a job answers ok with the job's id even for a bad path, so the
      // refusal has to be read from the last report after waiting for the job.
      if (std::string(c.name).rfind("start_", 0) == 0) {
        ASSERT_TRUE(is_ok(e)) << message_of(e);
        const std::string last = wait_job(e.value.get<std::string>()).back();
        EXPECT_EQ(last.rfind("failed ", 0), 0u) << last;
        // The report opens with "failed " and closes with the message; what stands between them is
        // not compared here.
        EXPECT_TRUE(last.ends_with(" " + message)) << last;
      } else {
        EXPECT_EQ(kind_of(e), kind);
        EXPECT_EQ(message_of(e), message);
      }
    }
  }
  // Checked once after all the commands, so a row left behind by one of them fails here without
  // naming the command.
  EXPECT_EQ(count("SELECT COUNT(*) FROM exports"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM schedules"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM projects"), projects);
}

}  // namespace
}  // namespace corvane::testing
