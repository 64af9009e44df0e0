/*
 * Extends a Lua error message by plain text search: it cuts the missing member's name out,
 * compares it with the members of all registered classes and splices the classes that own the
 * nearest one in after the error. A message that fails a step comes back unchanged.
 */
#include "lua/MemberHint.h"

#include <optional>
#include <vector>

#include "engine/runtime/NearestName.h"
#include "lua/ClassRegistry.h"

namespace quill::lua {

std::string WithMemberHint(lua_State* L, const std::string& message) {
  static constexpr const char* kForms[] = {"attempt to call field '", "attempt to call method '"};
  std::size_t start = std::string::npos;
  for (const char* form : kForms) {
    const std::size_t at = message.find(form);
    if (at != std::string::npos) {
      start = at + std::char_traits<char>::length(form);
      break;
    }
  }
  if (start == std::string::npos) return message;
  const std::size_t end = message.find("' (a nil value)", start);
  // A hint already behind the error stops a second one when a message passes through twice.
  if (end == std::string::npos || message.find("did you mean", end) != std::string::npos)
    return message;
  const std::string wanted = message.substr(start, end - start);
  ClassRegistry* registry = ClassRegistry::From(L);
  if (!registry || wanted.empty()) return message;
  std::vector<std::string> names, owners;
  for (const ClassInfo* cls : registry->Classes())
    for (const MemberDoc& member : cls->members) {
      names.push_back(member.name);
      owners.push_back(cls->name + "." + member.name);
    }
  const std::optional<std::string> near = engine::NearestName(wanted, names);
  if (!near) return message;
  std::string where;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == *near) where += (where.empty() ? "" : " or ") + owners[i];
  // 15 is the length of "' (a nil value)", so the hint lands right behind it and any following
  // text, such as a traceback, is kept.
  return message.substr(0, end + 15) + " (did you mean " + where + "?)" + message.substr(end + 15);
}

}  // namespace quill::lua
