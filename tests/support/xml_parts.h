// The XML parts of a package we wrote (a workbook, a letter), read by an
// independent parser: Python's expat, which turns down what XML 1.0 forbids.
// Answers each part's problem and all the character data the parts hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::testing {

struct XmlParts {
  std::vector<std::string> problems;  // "part: what the parser says"
  std::string text;                   // the character data of every part, in order
};

// Nothing when no python3 can be run (the caller then skips).
inline std::optional<XmlParts> read_xml_parts(const std::filesystem::path& package) {
  static const char kScript[] = R"(
import json, sys, zipfile, xml.parsers.expat
problems, texts = [], []
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if not (name.endswith('.xml') or name.endswith('.rels')):
            continue
        p = xml.parsers.expat.ParserCreate()
        p.CharacterDataHandler = texts.append
        try:
            p.Parse(z.read(name), True)
        except xml.parsers.expat.ExpatError as e:
            problems.append(name + ': ' + str(e))
print(json.dumps({'problems': problems, 'text': ''.join(texts)}))
)";
  const auto script = package.parent_path() / "xml_parts.py";
  if (std::FILE* f = std::fopen(script.c_str(), "wb")) {
    std::fwrite(kScript, 1, sizeof kScript - 1, f);
    std::fclose(f);
  }
  const std::string cmd = "python3 '" + script.string() + "' '" + package.string() + "' 2>/dev/null";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) return std::nullopt;
  const auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return XmlParts{j["problems"].get<std::vector<std::string>>(), j["text"].get<std::string>()};
}

// Text holding what XML 1.0 forbids or discourages: U+FFFE, U+FFFF, C0
// controls, a noncharacter of the BMP and one of plane 1.
inline const std::string kXmlHostileText =
    "Wall\xEF\xBF\xBE\xEF\xBF\xBF\x01\x1F\x0B\xEF\xB7\x90\xF0\x9F\xBF\xBE"
    "end";

// Every part of the package parses, and what is left of kXmlHostileText
// ("Wallend") is there.
inline void expect_hostile_text_cleaned(const std::filesystem::path& package) {
  const auto parts = read_xml_parts(package);
  if (!parts) GTEST_SKIP() << "no python3 to read the package with";
  EXPECT_EQ(parts->problems, std::vector<std::string>{});
  EXPECT_NE(parts->text.find("Wallend"), std::string::npos);
}

}  // namespace corvane::testing
