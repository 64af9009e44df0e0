#pragma once
// The text form of proto2 "[default = ...]" values as descriptors carry them.
#include "lua/pb/Field.h"

#include <string>
#include <string_view>

namespace quill::lua::pb {

// Parses text for a field of the given kind into out. False when the text does not fit the
// kind (a number out of range, "maybe" for a bool, a bad escape in bytes).
bool ParseDefaultValue(FieldType type, std::string_view text, DefaultValue& out);

// Undoes the C-style escapes that descriptors use for bytes defaults.
bool UnescapeBytes(std::string_view text, std::string& out);

}  // namespace quill::lua::pb
