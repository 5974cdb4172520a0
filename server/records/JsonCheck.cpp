/*
 * Refuses text nested past a limit in one flat scan, then lets the parser judge the rest.
 */
#include "server/records/JsonCheck.h"

#include <nlohmann/json.hpp>

namespace hummbox::server::records {

bool IsJsonWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    // Brackets inside a string do not count: {"a":"[["} has depth 1. An escaped quote does not end
    // the string.
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return nlohmann::json::accept(text);
}

}  // namespace hummbox::server::records
