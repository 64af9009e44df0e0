/*
 * Keeps one wait overlay in step with the packet listeners and the timer that can end it.
 * StartLoading reuses the window held in Shown or makes one, then Listen registers the ids and
 * starts the time-out. A reply, the time-out and EndLoading all lead to End, which undoes this and
 * closes the window. Tasks and listeners hold handles and test them, since the window may be gone
 * when they run.
 */
#include "sockets/UINetLoading.h"

#include <stdexcept>

#include "engine/frame/Task.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Transform.h"
#include "sockets/NetPacketCenter.h"
#include "ui/WindowMgr.h"

namespace quill::sockets {
namespace {

// The overlay shown now, one per client.
struct Shown : engine::Singletion<Shown> {
  engine::Handle<UINetLoading> overlay;
};

// Every overlay's reply listener has this operation, so that its own registrations are
// the ones removed.
const char kReplyListener = 0;

engine::Task EndAfter(engine::Handle<UINetLoading> overlay, double seconds) {
  co_await engine::WaitForSeconds(seconds);
  if (overlay.Get()) UINetLoading::EndLoading();
}

engine::Task ShowLater(engine::Handle<engine::GameObject> animation, double seconds) {
  co_await engine::WaitForSeconds(seconds);
  if (engine::GameObject* shown = animation.Get()) shown->SetActive(true);
}

}  // namespace

UINetLoading* UINetLoading::Current() {
  return Shown::Instance().overlay.Get();
}

void UINetLoading::StartLoading(float timeout,
                                const std::optional<std::vector<std::int32_t>>& protos) {
  UINetLoading* overlay = Current();
  if (overlay) {
    // The old ids and timer go first, or they would end the new wait. After StartLoading(10, {5})
    // and then StartLoading(3, {7}), only id 7 or three seconds count.
    overlay->StopListening();
  } else {
    ui::UIWindowBehaviour* window = ui::WindowMgr::Instance().CreateUIByName("UINetLoading", true);
    overlay = dynamic_cast<UINetLoading*>(window);
    if (!overlay) {
      // The window already exists when the cast fails, so it is closed before the throw and does
      // not stay open.
      ui::WindowMgr::Instance().Close(window->GUID);
      throw std::runtime_error("the template \"UI/UINetLoading\" has no UINetLoading component");
    }
    Shown::Instance().overlay = overlay;
  }
  // Without ids no packet ends the wait, which leaves the time-out and EndLoading.
  overlay->Listen(timeout, protos.value_or(std::vector<std::int32_t>{}));
}

void UINetLoading::EndLoading() {
  if (UINetLoading* overlay = Current()) overlay->End();
}

void UINetLoading::Listen(float timeout, std::vector<std::int32_t> protos) {
  engine::Handle<UINetLoading> self(this);
  for (std::int32_t id : protos) {
    // Any packet of a listened id ends the wait, whatever it holds.
    NetPacketCenter::RegisterRequest(
        id, PacketListener(this, &kReplyListener, [self](const std::shared_ptr<net::PacketInfo>&) {
          if (self.Get()) EndLoading();
        }));
  }
  m_timeOut = timeout;
  // Kept so that StopListening can unregister exactly these ids.
  m_protoListenTo = std::move(protos);
  if (timeout > 0) timeoutTask_ = StartTask(EndAfter(self, timeout));
}

void UINetLoading::StopListening() {
  StopTask(timeoutTask_);
  timeoutTask_ = {};
  for (std::int32_t id : m_protoListenTo)
    NetPacketCenter::UnRegisterRequest(id, PacketListener(this, &kReplyListener, nullptr));
  m_protoListenTo.clear();
}

void UINetLoading::End() {
  StopAllTasks();
  timeoutTask_ = animationTask_ = {};
  StopListening();
  // Cleared before DoClose, so that a StartLoading made during the close opens a new window and
  // does not reuse this one.
  if (Shown::Instance().overlay.Get() == this) Shown::Instance().overlay = {};
  DoClose();
}

void UINetLoading::OnEnable() {
  ui::UIWindowBehaviour::OnEnable();
  engine::Transform* panel = transform()->Find("LoadingPanel");
  m_loadingAnim = panel ? panel->gameObject() : nullptr;
  if (engine::GameObject* animation = m_loadingAnim.Get()) {
    animation->SetActive(false);
    animationTask_ = StartTask(ShowLater(m_loadingAnim, kAnimationDelay));
  }
}

void UINetLoading::OnDestroy() {
  // Closed some other way (a scene change, CloseAll): the listeners must not outlive it.
  StopListening();
  // InstanceIfMade avoids creating the singleton during teardown just to clear it.
  if (Shown* shown = Shown::InstanceIfMade(); shown && shown->overlay.Get() == this)
    shown->overlay = {};
  ui::UIWindowBehaviour::OnDestroy();
}

QUILL_REGISTER_COMPONENT(UINetLoading);

}  // namespace quill::sockets
