// What other areas may call of project files: gathering a project into a
// snapshot, writing it as a file (the export, the project backup pack),
// loading a snapshot as a new project (opening a file) and copying a project.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "auth/session.h"
#include "domain/admin/project_records.h"
#include "domain/files/records.h"
#include "domain/files/snapshot.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace corvane {

// The whole project, for a member with read access to projects. All reads
// share one read transaction, so a child row is never collected without its
// parent while another connection writes.
Result<CvzSnapshot> collect_cvz_snapshot(Connection& conn, const Session& s, int32_t project_id);

// Writes the project file: a zip archive of two deflated JSON members,
// "manifest.json" (pretty-printed) and "project.json" (compact), keys in byte
// order. The archive goes to a file beside `path`, renamed over the target
// only when whole, so a failure leaves any existing file as it was. Failures
// read "Could not write the file: …".
Status write_cvz(const CvzSnapshot& snap, const std::filesystem::path& path);

// Where a snapshot comes from: a file, whose texts keep the limits of editing
// (a longer one is cut, with a warning), or this workspace (a copy of a
// project), whose texts are kept whole.
enum class SnapshotSource { File, Workspace };

// Creates a project under `eps_node_id` from the snapshot, in one transaction:
// every table loaded with new ids and links, the contract baseline relinked,
// the caller its owner, one audit event. The file's project uuid is kept
// unless a project already holds it. It needs write access to every window
// whose records it writes, and is refused naming them otherwise.
Result<MergeReport> import_cvz_as_project(Connection& conn, const Session& s, const CvzSnapshot& snap,
                                          int32_t eps_node_id, const std::string& code, const std::string& name,
                                          SnapshotSource source = SnapshotSource::File);

// Whether the session may copy the project, as the copy decides, so the
// refusal is said before a code and a name are typed; nothing is written.
Status check_copy_project(Connection& conn, const Session& s, int32_t source_id);

// Copying a project: the project-file snapshot of the source loaded as a new
// project in the same EPS node, without a file, then the source's members.
// Like writing the file, it needs read access to every window the snapshot
// carries rows of, and like opening one write access to them; a refusal
// names the windows.
// Answers the copy's summary. The import commits on its own; the members, the
// read of the summary and the "copy" audit event follow it.
Result<ProjectSummary> copy_project(Connection& conn, const Session& s, int32_t source_id, const std::string& code,
                                    const std::string& name);

}  // namespace corvane
