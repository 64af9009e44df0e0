// AndroidClass as scripts reach it: the activity's class name. Activity calls go through
// the GameUtils helpers and the vendor bridges, never by free method name from scripts.
#include "lua/Bind.h"
#include "platform/AndroidClass.h"

namespace quill::platform {

QUILL_LUA_BINDINGS(AndroidClass) {
  m.StaticClass("AndroidClass")
      .Doc("the app's activity as scripts name it")
      .StaticProperty("ActivityJavaClass", [] { return AndroidClass::ActivityJavaClass(); })
      .Doc("the activity's class name");
}

}  // namespace quill::platform
