#pragma once
// The engine's classes as scripts see them: scene objects, components, transforms, time,
// screen and application facts, the log.

namespace quill::lua {

class Module;
void BindEngineClasses(Module& m);

}  // namespace quill::lua
