/*
 * Opens a notice window, sets its text and lets it close itself. Awake resolves the label and the
 * panel from their paths, Show writes the message through Init, and Start moves the panel and
 * closes the window when the move completes.
 */
#include "ui/UISimpleMsg.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "ui/WindowMgr.h"

namespace quill::ui {

// Missing parts are accepted silently: no label means no text, and no panel makes Start close the
// notice immediately.
void UISimpleMsg::Awake() {
  if (engine::Transform* t = textPath_.empty() ? nullptr : transform()->Find(textPath_))
    TextMsgShow = t->gameObject()->GetComponent<engine::ui::Text>();
  if (!panelPath_.empty()) MainPanel = transform()->Find(panelPath_);
  UIWindowBehaviour::Awake();
}

UISimpleMsg* UISimpleMsg::Show(const std::string& msg) {
  UIWindowBehaviour* window = WindowMgr::Instance().CreateUIByName("UISimpleMsg", false);
  auto* notice = dynamic_cast<UISimpleMsg*>(window);
  if (!notice) {
    WindowMgr::Instance().Close(window->GUID);
    throw std::runtime_error("the template \"UI/UISimpleMsg\" has no UISimpleMsg component");
  }
  notice->Init(msg);
  return notice;
}

void UISimpleMsg::Init(const std::string& msg) {
  if (engine::ui::Text* text = TextMsgShow.Get()) text->SetText(msg);
}

// Does not call the base Start, so a script attached to the window gets no "Start" call.
void UISimpleMsg::Start() {
  engine::Handle<UISimpleMsg> self(this);
  engine::Transform* panel = MainPanel.Get();
  if (!panel) {
    DoClose();
    return;
  }
  // kRiseTo is a target height, not a distance: a panel at local y 40 moves 60 units in the two
  // seconds.
  engine::tween::LocalMoveY(*panel, kRiseTo, kRiseSeconds).OnComplete([self] {
    if (UISimpleMsg* notice = self.Get()) notice->DoClose();
  });
}

void UISimpleMsg::ReadFields(const nlohmann::json& f) {
  UIWindowBehaviour::ReadFields(f);
  engine::FieldValues::Read(f, "TextMsgShow", textPath_);
  engine::FieldValues::Read(f, "MainPanel", panelPath_);
}

nlohmann::json UISimpleMsg::WriteFields() const {
  nlohmann::json f = UIWindowBehaviour::WriteFields();
  f["TextMsgShow"] = textPath_;
  f["MainPanel"] = panelPath_;
  return f;
}

}  // namespace quill::ui
