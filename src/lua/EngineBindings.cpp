#include "lua/EngineBindings.h"

#include "lua/Module.h"

namespace quill::lua {

void BindEngineClasses(Module&) {}

}  // namespace quill::lua
