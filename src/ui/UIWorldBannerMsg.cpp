/*
 * Feeds queued texts to a single label through a coroutine, with everything shared kept in
 * BannerState. AddMsg shows or opens the banner, appends the text and starts Scrolling only while
 * isScrolling is clear; otherwise the running task picks the text up. Scrolling takes one message
 * at a time, tweens the label and waits out the tween before the next pass. Loop count and speed
 * are read once per message, so a setter called mid-scroll counts from the next message on.
 */
#include "ui/UIWorldBannerMsg.h"

#include <cmath>
#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tweens.h"
#include "ui/WindowMgr.h"

namespace quill::ui {

void UIWorldBannerMsg::AddMsg(const std::string& msg) {
  BannerState& s = BannerState::Instance();
  if (UIWorldBannerMsg* banner = s.m_BannerMsg.Get(); banner && !banner->isBeingDestroyed()) {
    banner->gameObject()->SetActive(true);
  } else {
    // A new banner starts with a fresh queue, so texts still waiting for a former banner are
    // dropped.
    s.m_MsgQueue.emplace();
    UIWindowBehaviour* window = WindowMgr::Instance().CreateUIByName("UIWorldBannerMsg", true);
    banner = dynamic_cast<UIWorldBannerMsg*>(window);
    if (!banner)
      throw std::runtime_error(
          "the template \"UI/UIWorldBannerMsg\" has no UIWorldBannerMsg component");
    s.m_BannerMsg = banner;
    engine::Transform* label = banner->transform()->Find("MainPanel/Mask/Txt_Msg");
    s.m_TxtMsg = label ? label->gameObject()->GetComponent<engine::ui::Text>() : nullptr;
    if (!s.m_TxtMsg) engine::LogWarning("UIWorldBannerMsg: no text at \"MainPanel/Mask/Txt_Msg\"");
  }
  s.m_MsgQueue->push_back(msg);
  if (!s.isScrolling) s.m_BannerMsg->StartTask(Scrolling());
}

void UIWorldBannerMsg::SetBannerMsgLoop(std::int32_t nLoop) {
  BannerState::Instance().m_loop = nLoop;
}

void UIWorldBannerMsg::SetBannerSpeed(float speed, float duration) {
  (void)duration;
  // A speed of zero or less (or NaN) would make a message scroll forever.
  if (!(speed > 0) || !std::isfinite(speed)) {
    engine::LogWarning("UIWorldBannerMsg.SetBannerSpeed: speed " + std::to_string(speed) +
                       " refused; a positive number is accepted");
    return;
  }
  BannerState::Instance().m_speed = speed;
}

void UIWorldBannerMsg::ClearMsg() {
  BannerState& s = BannerState::Instance();
  if (s.m_MsgQueue) s.m_MsgQueue->clear();
}

engine::Task UIWorldBannerMsg::Scrolling() {
  BannerState& s = BannerState::Instance();
  for (;;) {
    if (!s.m_MsgQueue || s.m_MsgQueue->empty()) {
      s.isScrolling = false;
      if (UIWorldBannerMsg* banner = s.m_BannerMsg.Get()) banner->gameObject()->SetActive(false);
      co_return;
    }
    std::int32_t n = s.m_loop;
    std::string msg = s.m_MsgQueue->front();
    // The text is copied and removed before it scrolls, so ClearMsg drops the waiting messages but
    // lets the current one finish.
    s.m_MsgQueue->pop_front();
    s.isScrolling = true;
    engine::ui::Text* label = s.m_TxtMsg.Get();
    if (label) {
      label->SetText(msg);
      float width = label->preferredWidth();
      engine::Vector3 at = label->transform()->localPosition();
      float distance = width + kBeginX - kLeftX;
      float duration = distance / s.m_speed;
      while (n-- > 0) {
        // The label may be destroyed while the task waits, so the handle is resolved again on each
        // pass.
        if (!(label = s.m_TxtMsg.Get())) break;
        label->transform()->SetLocalPosition({kBeginX, at.y, at.z});
        engine::tween::LocalMoveX(*label->transform(), -distance, duration)
            .SetEase(engine::tween::Ease::Linear);
        co_await engine::WaitForSeconds(duration);
      }
    }
    // Without a label, or with a loop count of zero or less, nothing above suspends; this wait
    // keeps such messages from being drained in one frame.
    co_await engine::NextFrame();
  }
}

void UIWorldBannerMsg::OnDestroy() {
  BannerState* s = BannerState::InstanceIfMade();
  if (s && s->m_BannerMsg.Get() == this) s->isScrolling = false;
  UIWindowBehaviour::OnDestroy();
}

}  // namespace quill::ui
