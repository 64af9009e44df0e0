#include "engine/ui/MeshFilter.h"

#include "engine/scene/ComponentRegistry.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(MeshFilter);

}  // namespace quill::engine
