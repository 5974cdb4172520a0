// VisibleText: whether a name shows anything at all. A text of only invisible characters —
// format characters (U+200B, U+202E, ...), default-ignorable ones, white space, marks with
// nothing to sit on — would let a player or a room look nameless or pose as another.
//
// Needs: libutf8proc (the Unicode character database).
#pragma once

#include <string_view>

namespace hummbox::server {

// True when the well-formed UTF-8 `text` holds at least one character that is drawn on its own.
bool HasVisibleCharacter(std::string_view text);

}  // namespace hummbox::server
