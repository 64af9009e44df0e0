/*
 * Opens a message box window, fills it and closes it after an answer. Awake turns the child paths
 * read from the template into handles, which Init then uses to set texts and hide parts that have
 * no callback. A button click goes through Answer, which runs the callback and starts DestroySelf;
 * that shrinks the panel and closes the window when the tween completes.
 */
#include "ui/UIMessageBox.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tweens.h"
#include "ui/WindowMgr.h"

namespace quill::ui {

namespace {
constexpr float kScaleSeconds = 0.3f;

// An empty path means the template leaves the part out and gives an empty handle silently. A path
// that leads nowhere is also logged, but a child that merely lacks the component is not.
template <class T>
engine::Handle<T> Part(engine::Component& window, const std::string& path) {
  if (path.empty()) return {};
  engine::Transform* found = window.transform()->Find(path);
  if (!found) {
    engine::LogWarning(window.TypeName() + " on \"" + window.name() + "\": no part \"" + path +
                       "\"");
    return {};
  }
  return found->gameObject()->GetComponent<T>();
}
}  // namespace

UIMessageBox::UIMessageBox() {
  RegisterMessageHandler("OnClickSureBtn", [this](const std::string&) { OnClickSureBtn(); });
  RegisterMessageHandler("OnClickCancelBtn", [this](const std::string&) { OnClickCancelBtn(); });
  RegisterMessageHandler("OnToggleValueChange",
                         [this](const std::string&) { OnToggleValueChange(); });
}

// The parts are resolved before the base Awake, because that runs the window's script, which
// receives this box and may already use them.
void UIMessageBox::Awake() {
  SureButton = Part<engine::ui::Button>(*this, surePath_);
  CancelButton = Part<engine::ui::Button>(*this, cancelPath_);
  Context = Part<engine::ui::Text>(*this, contextPath_);
  Title = Part<engine::ui::Text>(*this, titlePath_);
  Toggle_NotShow = Part<engine::ui::Toggle>(*this, togglePath_);
  UIWindowBehaviour::Awake();
}

UIMessageBox* UIMessageBox::Show(const std::string& message, const std::string& title,
                                 OnBtnClick surecall, OnBtnClick cancelcall,
                                 OnToggleSet togglerSetter) {
  UIWindowBehaviour* window = WindowMgr::Instance().CreateUIByName("UIMessageBox", false);
  auto* box = dynamic_cast<UIMessageBox*>(window);
  if (!box) {
    // The window is already open at this point, so it must be closed before throwing or it would
    // stay on screen without an owner.
    WindowMgr::Instance().Close(window->GUID);
    throw std::runtime_error("the template \"UI/UIMessageBox\" has no UIMessageBox component");
  }
  // The panel starts at zero scale and grows to full size. Without a "MainPanel" child the handle
  // stays empty, and DestroySelf then closes at once.
  if (engine::Transform* panel = box->transform()->Find("MainPanel")) {
    box->m_MainPanel = panel;
    panel->SetLocalScale({0, 0, 0});
    engine::tween::Scale(*panel, {1, 1, 1}, kScaleSeconds).SetEase(engine::tween::Ease::OutBack);
  }
  box->Init(message, title, std::move(surecall), std::move(cancelcall), std::move(togglerSetter));
  return box;
}

// Empty texts leave the labels as they are, whereas the callbacks are replaced even by empty ones.
// Given a sure callback alone, the box hides the cancel button and the toggle.
void UIMessageBox::Init(const std::string& context, const std::string& title, OnBtnClick surecall,
                        OnBtnClick cancelcall, OnToggleSet doSetter) {
  if (!context.empty())
    if (engine::ui::Text* text = Context.Get()) text->SetText(context);
  if (!title.empty())
    if (engine::ui::Text* text = Title.Get()) text->SetText(title);
  m_SureCall = std::move(surecall);
  m_CancelCall = std::move(cancelcall);
  m_doSetter = std::move(doSetter);
  if (engine::ui::Button* cancel = CancelButton.Get())
    cancel->gameObject()->SetActive(static_cast<bool>(m_CancelCall));
  if (engine::ui::Toggle* toggle = Toggle_NotShow.Get())
    toggle->gameObject()->SetActive(static_cast<bool>(m_doSetter));
  if (engine::ui::Button* sure = SureButton.Get()) sure->gameObject()->SetActive(true);
  // Lets the box accept an answer again if it is reused.
  m_destroy = false;
}

// Ignores clicks that arrive while the box is already shrinking. The handle notices when the
// callback has destroyed the box, in which case no member may be touched afterwards.
void UIMessageBox::Answer(const OnBtnClick& call) {
  if (m_destroy) return;
  engine::Handle<UIMessageBox> self(this);
  // The argument refers to a member that Init could overwrite during the call, hence the copy.
  if (OnBtnClick run = call) run();
  if (self) DestroySelf();
}

void UIMessageBox::OnClickSureBtn() {
  Answer(m_SureCall);
}
void UIMessageBox::OnClickCancelBtn() {
  Answer(m_CancelCall);
}

void UIMessageBox::OnToggleValueChange() {
  if (!m_doSetter) return;
  engine::ui::Toggle* toggle = Toggle_NotShow.Get();
  OnToggleSet run = m_doSetter;
  // A missing toggle reports false.
  run(toggle && toggle->isOn());
}

void UIMessageBox::DestroySelf() {
  // Set before the tween starts, so a second click during the 0.3 seconds finds the box closing.
  m_destroy = true;
  engine::Handle<UIMessageBox> self(this);
  engine::Transform* panel = m_MainPanel.Get();
  if (!panel) {
    DoClose();
    return;
  }
  engine::tween::Scale(*panel, {0, 0, 0}, kScaleSeconds)
      .SetEase(engine::tween::Ease::InBack)
      .OnComplete([self] {
        // The box can be destroyed before the tween ends, so the handle is checked instead of
        // capturing this.
        if (UIMessageBox* box = self.Get()) box->DoClose();
      });
}

// These fields hold paths, not parts: a change made after Awake does not move the handles.
void UIMessageBox::ReadFields(const nlohmann::json& f) {
  UIWindowBehaviour::ReadFields(f);
  engine::FieldValues::Read(f, "SureButton", surePath_);
  engine::FieldValues::Read(f, "CancelButton", cancelPath_);
  engine::FieldValues::Read(f, "Context", contextPath_);
  engine::FieldValues::Read(f, "Title", titlePath_);
  engine::FieldValues::Read(f, "Toggle_NotShow", togglePath_);
}

nlohmann::json UIMessageBox::WriteFields() const {
  nlohmann::json f = UIWindowBehaviour::WriteFields();
  f["SureButton"] = surePath_;
  f["CancelButton"] = cancelPath_;
  f["Context"] = contextPath_;
  f["Title"] = titlePath_;
  f["Toggle_NotShow"] = togglePath_;
  return f;
}

}  // namespace quill::ui
