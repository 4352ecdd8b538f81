// The files a PDF report is made from, compiled into the program: the
// template, the worker script the typesetting engine runs under, and the four
// report fonts (Noto Sans and Noto Sans Arabic, Regular and Bold).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane {

struct ReportAsset {
  std::string_view name;  // "report.typ", "report-worker.mjs", "NotoSans-Regular.ttf" …
  std::string_view bytes;
};

const std::vector<ReportAsset>& report_assets();

// Where an install puts the typesetting engine (its pdf/ folder), under the
// install prefix the build was configured with.
std::string_view report_engine_install_dir();

// The bytes of the named asset; empty when there is none of that name.
std::string_view report_asset(std::string_view name);

}  // namespace corvane
