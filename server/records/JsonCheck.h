// JsonCheck: whether a text is one well-formed JSON value (UTF-8, nothing after it) nested no
// deeper than a limit. The depth is counted before parsing, so a deeply nested text costs no
// recursion.
#pragma once

#include <string_view>

namespace hummbox::server::records {

bool IsJsonWithin(std::string_view text, int maxDepth);

}  // namespace hummbox::server::records
