/*
 * Notes a scene change whenever a mask is enabled or disabled, because clipping changes with it.
 */
#include "engine/ui/Mask.h"

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace quill::engine::ui {

void Mask::OnEnable() {
  world().scene().NoteChange();
}
void Mask::OnDisable() {
  world().scene().NoteChange();
}

}  // namespace quill::engine::ui
