/*
 * Lists the script classes by binding everything into a fresh state and walking its class
 * registry, so the text follows the bindings themselves.
 */
#include "ApiPrinter.h"

#include <memory>

#include "engine/World.h"
#include "lua/ClassRegistry.h"
#include "lua/State.h"

namespace quill::app {

void PrintApi(std::ostream& out) {
  engine::World world;
  lua::State state(std::make_shared<lua::ScriptLoader>());
  state.BindAll();
  const lua::ClassRegistry& classes = state.Classes();
  for (const lua::ClassInfo* cls : classes.Classes()) {
    out << (cls->isEnum ? "enum " : cls->isStatic ? "static class " : "class ") << cls->name;
    if (cls->base) out << " : " << cls->base->name;
    out << "\n";
    for (const lua::MemberDoc& member : cls->members) {
      // Each form gets its own line, so a member without forms is not printed.
      for (const std::string& form : member.forms) {
        out << "  " << member.kind << " " << member.name;
        // These kinds need a space between name and form; for the others the form follows the name
        // directly.
        const bool typed =
            member.kind == "property" || member.kind == "static property" || member.kind == "value";
        out << (typed ? " " : "") << classes.Readable(form) << "\n";
      }
    }
    out << "\n";
  }
}

}  // namespace quill::app
