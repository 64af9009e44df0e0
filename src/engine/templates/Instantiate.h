#pragma once
// Copies of templates and of live objects. Creation runs in the engine's order: the
// whole tree is built first (components made through the ComponentRegistry and given
// their field values), then it is placed under parent, and if it is active there every
// component of every active object gets Awake then OnEnable, parents before children,
// before Instantiate returns. Start follows at the next frame step. Objects inactive in
// the template get Awake only when they are activated.
//
// The copy's root is named as the original with "(Clone)" appended; local position,
// rotation and scale are kept relative to the new parent.

#include "engine/scene/GameObject.h"
#include "engine/templates/Template.h"

namespace quill::engine {

// A component type the registry does not know is logged (with the template's source
// and the object) and left out; a ReadFields that throws is logged and the component
// keeps its defaults. Returns the root, or nullptr if its own Awake destroyed it.
GameObject* Instantiate(const Template& source, GameObject* parent = nullptr);
// Components travel through WriteFields/ReadFields, so only registered types are copied.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
// The same; a null original gives nullptr and an error line.
GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr);

// The description of a live object as a template would hold it.
TemplateNode DescribeObject(const GameObject& object);

}  // namespace quill::engine
