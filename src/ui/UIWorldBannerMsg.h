#pragma once
// The marquee banner: queued messages scroll one after another across a masked panel,
// each m_loop times from x 450 to x -(width + 450) at m_speed canvas units a second. The
// banner window is made on the first message, hidden when the queue runs empty and shown
// again by the next message. The shared state belongs to the client.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/frame/Task.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::ui {

class UIWorldBannerMsg;

struct BannerState : engine::Singletion<BannerState> {
  engine::Handle<UIWorldBannerMsg> m_BannerMsg;
  engine::Handle<engine::ui::Text> m_TxtMsg;
  std::optional<std::deque<std::string>> m_MsgQueue;
  std::int32_t m_loop = 1;
  bool isScrolling = false;
  float m_speed = 80;
};

class UIWorldBannerMsg : public UIWindowBehaviour {
  QUILL_COMPONENT(UIWorldBannerMsg)

  static constexpr float kBeginX = 450;
  static constexpr float kLeftX = 0;

  static void AddMsg(const std::string& msg);
  static void SetBannerMsgLoop(std::int32_t nLoop);
  // The duration is accepted and has no effect.
  static void SetBannerSpeed(float speed, float duration);
  static void ClearMsg();
  static engine::Task Scrolling();

  // A banner destroyed mid-scroll leaves no stale "scrolling" flag behind, so the next
  // banner's messages scroll.
  void OnDestroy() override;
};

}  // namespace quill::ui
