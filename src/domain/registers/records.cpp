/*
 * Handles two values whose JSON shape varies from a plain record: a register count travels as a
 * three-element array, and a time-bar carries its days only in some states. Each read returns
 * nothing on success or the first error text, and it fills the target as it goes, so a failed read
 * can leave it partly changed.
 */
#include "domain/registers/records.h"

namespace corvane {

std::optional<std::string> Codec<RegisterCount>::read(const JsonIn& in, RegisterCount& v) {
  if (!in.is_array()) return "invalid type: " + json_type_name(in) + ", expected a tuple of size 3";
  if (in.size() != 3) return "invalid length " + std::to_string(in.size()) + ", expected a tuple of size 3";
  if (auto e = Codec<RegisterKey>::read(in[0], v.key)) return e;
  if (auto e = Codec<std::string>::read(in[1], v.name)) return e;
  return Codec<int32_t>::read(in[2], v.count);
}

void Codec<TimeBar>::write(Json& out, const TimeBar& v) {
  out = Json::object();
  out["state"] = std::string(enum_text(v.state));
  if (time_bar_has_days(v.state)) out["days"] = v.days;
}

std::optional<std::string> Codec<TimeBar>::read(const JsonIn& in, TimeBar& v) {
  if (!in.is_object()) return "invalid type: " + json_type_name(in) + ", expected internally tagged enum TimeBar";
  auto state = in.find("state");
  if (state == in.end()) return std::string("missing field `state`");
  if (auto e = Codec<TimeBarState>::read(*state, v.state)) return e;
  // Cleared before the state is judged, so a reused target holds no old count: {"state": "inTime",
  // "days": 5} reads as 0 days, the 5 being ignored.
  v.days = 0;
  if (!time_bar_has_days(v.state)) return std::nullopt;
  auto days = in.find("days");
  if (days == in.end()) return std::string("missing field `days`");
  return Codec<int32_t>::read(*days, v.days);
}

std::string Codec<TimeBar>::ts(TsEmitter& e) {
  if (e.claim("TimeBar")) {
    Codec<TimeBarState>::ts(e);
    e.add(
        "export type TimeBar =\n  | { state: \"inTime\" }\n  | { state: \"late\"; days: number }\n"
        "  | { state: \"open\"; days: number }\n  | { state: \"barred\"; days: number }\n  | { state: \"noEvent\" "
        "};\n");
  }
  // The name is returned whether or not the claim succeeded, since a caller needs it to refer to
  // the type.
  return "TimeBar";
}

}  // namespace corvane
