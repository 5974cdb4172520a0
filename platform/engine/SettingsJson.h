// SettingsJson: reads the JSON text of a settings file (preferences, services, permissions) so
// that one bad value costs only itself. A number too large for a double (1e400) would fail the
// whole document; it is read as null instead and its text is listed, so the caller keeps every
// other key and warns about that one. Text that does not parse at all is still no document.
//
// Needs: nlohmann-json.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hummbox::engine {

struct SettingsJson {
  nlohmann::json doc;                   // discarded when the text does not parse
  std::vector<std::string> outOfRange;  // the number texts read as null, in file order

  static SettingsJson Parse(std::string_view text);
  bool ok() const { return !doc.is_discarded(); }
  // One line for the log naming the numbers read as null ("" when there are none).
  std::string OutOfRangeNote() const;
};

}  // namespace hummbox::engine
