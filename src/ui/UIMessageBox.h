#pragma once
// The modal message box: a text, a title, a confirm button, an optional cancel button and
// an optional "do not show again" toggle. Every Show opens another box on top. The
// template binds the buttons' clicks to OnClickSureBtn / OnClickCancelBtn and the
// toggle's change to OnToggleValueChange; its fields name the parts by child path.

#include <functional>
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::ui {

class UIMessageBox : public UIWindowBehaviour {
  QUILL_COMPONENT(UIMessageBox)
  UIMessageBox();

  using OnBtnClick = std::function<void()>;
  using OnToggleSet = std::function<void(bool)>;

  static constexpr const char* kDefaultTitle = "提示";

  engine::Handle<engine::ui::Button> SureButton;
  engine::Handle<engine::ui::Button> CancelButton;
  engine::Handle<engine::ui::Text> Context;
  engine::Handle<engine::ui::Text> Title;
  engine::Handle<engine::ui::Toggle> Toggle_NotShow;

  // Throws std::runtime_error when the template cannot be opened or is not a message box.
  static UIMessageBox* Show(const std::string& message, const std::string& title,
                            OnBtnClick surecall, OnBtnClick cancelcall, OnToggleSet togglerSetter);

  void Init(const std::string& context = "", const std::string& title = "",
            OnBtnClick surecall = {}, OnBtnClick cancelcall = {}, OnToggleSet doSetter = {});
  void OnClickSureBtn();
  void OnClickCancelBtn();
  void OnToggleValueChange();
  void DestroySelf();
  bool closing() const noexcept { return m_destroy; }

  void Awake() override;
  void Start() override {}  // the box's script, if any, gets no Start
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  void Answer(const OnBtnClick& call);

  OnToggleSet m_doSetter;
  OnBtnClick m_SureCall;
  OnBtnClick m_CancelCall;
  bool m_destroy = false;
  engine::Handle<engine::Transform> m_MainPanel;
  std::string surePath_, cancelPath_, contextPath_, titlePath_, togglePath_;
};

}  // namespace quill::ui
