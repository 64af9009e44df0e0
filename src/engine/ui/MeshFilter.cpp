/*
 * Registers the component; its mesh accessors are inline in the header.
 */
#include "engine/ui/MeshFilter.h"

#include "engine/ComponentRegistry.h"

namespace quill::engine {

QUILL_REGISTER_COMPONENT(MeshFilter);

}  // namespace quill::engine
