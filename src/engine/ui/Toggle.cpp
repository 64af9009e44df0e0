/*
 * Keeps an on/off state, shows it through a graphic's alpha and keeps its group in step. Clicks
 * and submits pass through Flip, which may refuse; direct calls go to Set, which stores the state,
 * tells the group, updates the graphic and then runs the listeners. Awake turns the paths stored
 * by ReadFields into handles.
 */
#include "engine/ui/Toggle.h"

#include "engine/runtime/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace quill::engine::ui {

ToggleGroup* Toggle::group() const {
  return static_cast<ToggleGroup*>(group_.Get());
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = this->group()) old->Unregister(this);
  group_ = group;
  if (group) {
    group->Register(this);
    // A toggle that joins while on wins over the ones already on in the group.
    if (isOn_) group->NotifyToggleOn(this);
  }
}

void Toggle::SetIsOn(bool value) {
  Set(value, true);
}
void Toggle::SetIsOnWithoutNotify(bool value) {
  Set(value, false);
}

void Toggle::Set(bool value, bool notify) {
  if (value == isOn_) return;
  isOn_ = value;
  // Telling the group runs other toggles' listeners, which may destroy this one; the handle shows
  // that before any member is touched again.
  Handle<Toggle> self(this);
  if (isOn_) {
    if (ToggleGroup* g = group()) g->NotifyToggleOn(this);
  }
  if (!self) return;
  ShowGraphic();
  if (notify) onValueChanged_.Invoke(gameObject(), isOn_ ? "true" : "false", isOn_);
}

void Toggle::Flip() {
  if (!IsInteractable()) return;
  ToggleGroup* g = group();
  if (isOn_ && g && !g->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& event) {
  (void)event;
  Flip();
}

void Toggle::OnSubmit(BaseEventData& event) {
  (void)event;
  Flip();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = static_cast<Graphic*>(graphic_.Get())) {
    Color c = g->tint();
    // Only alpha changes, so the graphic keeps its tint's red, green and blue.
    c.a = isOn_ ? 1.0f : 0.0f;
    g->SetTint(c);
  }
}

void Toggle::Awake() {
  Selectable::Awake();
  if (!graphicPath_.empty()) {
    if (Transform* t = transform()->Find(graphicPath_)) {
      graphic_ = t->gameObject()->GetComponent<Graphic>();
    } else {
      LogWarning("Toggle on \"" + name() + "\": no child \"" + graphicPath_ + "\" for its graphic");
    }
  }
  if (!groupPath_.empty()) {
    GameObject* holder = GameObject::Find(groupPath_);
    // If the global search fails, the path is tried below this object and then below each
    // ancestor, so the nearest match wins.
    for (GameObject* o = gameObject(); o && !holder; o = o->parent()) {
      if (Transform* t = o->transform()->Find(groupPath_)) holder = t->gameObject();
    }
    if (ToggleGroup* g = holder ? holder->GetComponent<ToggleGroup>() : nullptr) {
      SetGroup(g);
    } else {
      LogWarning("Toggle on \"" + name() + "\": no toggle group at \"" + groupPath_ + "\"");
    }
  }
  ShowGraphic();
  onValueChanged_.CheckBindings(*gameObject(), "Toggle");
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group()) g->Unregister(this);
}

void Toggle::ReadFields(const nlohmann::json& f) {
  Selectable::ReadFields(f);
  // Stored directly, so loading runs no listeners; the group hears of it when Awake calls
  // SetGroup.
  FieldValues::Read(f, "isOn", isOn_);
  FieldValues::Read(f, "graphic", graphicPath_);
  FieldValues::Read(f, "group", groupPath_);
  if (auto it = f.find("onValueChanged"); it != f.end())
    onValueChanged_.ReadBindings(*it, "onValueChanged");
}

nlohmann::json Toggle::WriteFields() const {
  nlohmann::json f = Selectable::WriteFields();
  f["isOn"] = isOn_;
  f["graphic"] = graphicPath_;
  f["group"] = groupPath_;
  f["onValueChanged"] = onValueChanged_.WriteBindings();
  return f;
}

}  // namespace quill::engine::ui
