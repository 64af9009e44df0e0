// The UI framework's components, by the names templates use.
#include "engine/ComponentRegistry.h"
#include "ui/UButton.h"
#include "ui/UIWindowBehaviour.h"

namespace quill {

QUILL_REGISTER_COMPONENT(UIWindowBehaviour);
QUILL_REGISTER_COMPONENT(UButton);

}  // namespace quill
