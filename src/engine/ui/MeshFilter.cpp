/*
 * Registers the MeshFilter component type with the engine's component registry.
 */
#include "engine/ui/MeshFilter.h"

#include "engine/scene/ComponentRegistry.h"

namespace quill::engine::ui {

QUILL_REGISTER_COMPONENT(MeshFilter);

}  // namespace quill::engine::ui
