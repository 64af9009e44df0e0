#pragma once
// The base of interactive widgets: whether it takes input, and the colour its target
// graphic takes in each state (normal, highlighted while hovered, pressed, disabled),
// applied as the graphic's tint. The target graphic is the one on the widget's object
// unless the template names a child path in "targetGraphic".

#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace quill::engine::ui {

class Graphic;

struct ColorBlock {
  Color normal = Color::white();
  Color highlighted{0.96f, 0.96f, 0.96f, 1};
  Color pressed{0.78f, 0.78f, 0.78f, 1};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class State { Normal, Highlighted, Pressed, Disabled };

  bool interactable() const noexcept { return interactable_; }
  void SetInteractable(bool value);
  // Interactable and on an active, enabled component.
  bool IsInteractable() const;
  const ColorBlock& colors() const noexcept { return colors_; }
  void SetColors(const ColorBlock& value);
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* graphic);
  State state() const;

  void OnPointerDown(PointerEventData& event) override;
  void OnPointerUp(PointerEventData& event) override;
  void OnPointerEnter(PointerEventData& event) override;
  void OnPointerExit(PointerEventData& event) override;
  void OnSelect(BaseEventData& event) override { (void)event; }
  void OnDeselect(BaseEventData& event) override { (void)event; }

  void Awake() override;
  void OnEnable() override { ApplyState(); }
  void OnDisable() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 protected:
  void ApplyState();

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  ColorBlock colors_;
  std::string targetPath_;
  Handle<Component> target_;
};

}  // namespace quill::engine::ui
