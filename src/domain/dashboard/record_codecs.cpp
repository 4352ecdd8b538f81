// The codecs of this folder's records, compiled once here rather than in
// every file that includes them: one line for each record its headers
// declare with CVZ_RECORD (util/record.h).
#include "domain/dashboard/input_types.h"
#include "domain/dashboard/records.h"

namespace corvane {

CVZ_RECORD_DEFINE(InputRow, INPUT_ROW_FIELDS)
CVZ_RECORD_DEFINE(InputsView, INPUTS_VIEW_FIELDS)
CVZ_RECORD_DEFINE(UploadSummary, UPLOAD_SUMMARY_FIELDS)
CVZ_RECORD_DEFINE(Tile, TILE_FIELDS)
CVZ_RECORD_DEFINE(AlertView, ALERT_VIEW_FIELDS)
CVZ_RECORD_DEFINE(DashSection, DASH_SECTION_FIELDS)
CVZ_RECORD_DEFINE(DashboardView, DASHBOARD_VIEW_FIELDS)
CVZ_RECORD_DEFINE(SectionLayout, SECTION_LAYOUT_FIELDS)

}  // namespace corvane
