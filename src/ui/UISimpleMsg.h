#pragma once
// A short notice that drifts upward for two seconds and closes itself. Several may be on
// screen at once.

#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::ui {

class UISimpleMsg : public UIWindowBehaviour {
  QUILL_COMPONENT(UISimpleMsg)

  static constexpr float kRiseTo = 100;
  static constexpr float kRiseSeconds = 2;

  engine::Handle<engine::ui::Text> TextMsgShow;
  engine::Handle<engine::Transform> MainPanel;

  static UISimpleMsg* Show(const std::string& msg);
  void Init(const std::string& msg);

  void Awake() override;
  void Start() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  std::string textPath_, panelPath_;
};

}  // namespace quill::ui
