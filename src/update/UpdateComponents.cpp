// The hot update's components, by the names templates use.
#include "engine/scene/ComponentRegistry.h"
#include "update/UICheckUpdate.h"

namespace quill::update {

QUILL_REGISTER_COMPONENT(UICheckUpdate);

}  // namespace quill::update
