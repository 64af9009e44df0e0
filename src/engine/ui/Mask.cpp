/*
 * Masks hold no state here; switching one on or off notes a scene change.
 */
#include "engine/ui/Mask.h"

#include "engine/ComponentRegistry.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace quill::engine {

void Mask::OnEnable() {
  world().scene().NoteChange();
}
void Mask::OnDisable() {
  world().scene().NoteChange();
}

}  // namespace quill::engine
