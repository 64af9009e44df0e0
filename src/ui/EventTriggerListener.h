#pragma once
// Turns the pointer and selection events of any UI object into script callbacks. Each
// event calls its callback, when set, with the event record, and does nothing else.

#include <functional>
#include <map>
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"
#include "lua/Ref.h"

namespace quill::ui {

class EventTriggerListener : public engine::Behaviour,
                             public engine::ui::IPointerClickHandler,
                             public engine::ui::IPointerDownHandler,
                             public engine::ui::IPointerEnterHandler,
                             public engine::ui::IPointerExitHandler,
                             public engine::ui::IPointerUpHandler,
                             public engine::ui::IDragHandler,
                             public engine::ui::IBeginDragHandler,
                             public engine::ui::IEndDragHandler,
                             public engine::ui::ISelectHandler,
                             public engine::ui::IUpdateSelectedHandler {
  QUILL_COMPONENT(EventTriggerListener)

  using PointerCallback = std::function<void(engine::ui::PointerEventData*)>;
  using BaseCallback = std::function<void(engine::ui::BaseEventData*)>;

  PointerCallback onClick, onDown, onEnter, onExit, onUp, onDrag, onBeginDrag, onEndDrag;
  BaseCallback onSelect, onUpdateSelect;
  // The script functions behind the callbacks, so that scripts read back what they set.
  std::map<std::string, lua::Function> scriptCallbacks;

  // The object's listener, added when it has none.
  static EventTriggerListener* Get(engine::GameObject* obj);

  void OnPointerClick(engine::ui::PointerEventData& e) override { Fire(onClick, e); }
  void OnPointerDown(engine::ui::PointerEventData& e) override { Fire(onDown, e); }
  void OnPointerEnter(engine::ui::PointerEventData& e) override { Fire(onEnter, e); }
  void OnPointerExit(engine::ui::PointerEventData& e) override { Fire(onExit, e); }
  void OnPointerUp(engine::ui::PointerEventData& e) override { Fire(onUp, e); }
  void OnDrag(engine::ui::PointerEventData& e) override { Fire(onDrag, e); }
  void OnBeginDrag(engine::ui::PointerEventData& e) override { Fire(onBeginDrag, e); }
  void OnEndDrag(engine::ui::PointerEventData& e) override { Fire(onEndDrag, e); }
  void OnSelect(engine::ui::BaseEventData& e) override { Fire(onSelect, e); }
  void OnUpdateSelected(engine::ui::BaseEventData& e) override { Fire(onUpdateSelect, e); }

 private:
  template <class F, class E>
  static void Fire(const F& callback, E& event) {
    if (F call = callback) call(&event);
  }
};

}  // namespace quill::ui
