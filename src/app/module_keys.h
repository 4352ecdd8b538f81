// The keys of the 41 windows, in catalogue order. They name the windows of the
// front end and are the keys of access control: an access check takes a
// WindowKey, so a misspelt window cannot compile, and a key that arrives as
// text is read with enum_from_text<WindowKey>.
#pragma once

#include <array>
#include <string_view>

#include "domain/common/window_keys.h"
#include "util/enum_codec.h"

namespace corvane {

// The module keys as texts, in catalogue order: the keys of per-window access.
inline constexpr std::array<std::string_view, EnumTexts<WindowKey>::kCount> kModuleKeys = EnumTexts<WindowKey>::kTexts;

}  // namespace corvane
