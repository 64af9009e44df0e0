#pragma once
// The known name closest to one that was not found, for "did you mean" in messages: a
// difference in letter case only wins, then the fewest edits, within a third of the name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::engine {

std::optional<std::string> NearestName(std::string_view wanted,
                                       const std::vector<std::string>& known);
// Edits (insert, delete, replace, swap of neighbours) between two names, case ignored.
std::size_t NameDistance(std::string_view a, std::string_view b);

}  // namespace quill::engine
