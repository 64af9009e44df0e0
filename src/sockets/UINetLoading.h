#pragma once
// The window shown while the client waits for a server's answer: opened with the command
// ids to wait for and a time-out, closed by the first packet of one of those ids, by the
// time-out or by EndLoading. Its busy animation ("LoadingPanel") shows only after half a
// second, so a short wait shows nothing moving. At most one exists at a time.
//
// A window of layer WindowUI made by the window manager from the template "UINetLoading"
// (an app resource, Resources/UI/UINetLoading.prefab.json).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::sockets {

class UINetLoading : public ui::UIWindowBehaviour {
  QUILL_COMPONENT(UINetLoading)

  static constexpr double kAnimationDelay = 0.5;

  // Replaces the listened ids and restarts the time-out when one is already shown. A
  // time-out of 0 or less means none. Throws std::runtime_error when the template cannot be
  // made into a window.
  static void StartLoading(float timeout, const std::optional<std::vector<std::int32_t>>& protos);
  static void StartLoading(const std::optional<std::vector<std::int32_t>>& protos) {
    StartLoading(0, protos);
  }
  static void StartLoading(float timeout) { StartLoading(timeout, std::vector<std::int32_t>{}); }
  static void StartLoading() { StartLoading(0, std::vector<std::int32_t>{0}); }
  static void EndLoading();

  // The overlay now shown, or none (tests).
  static UINetLoading* Current();

  float m_timeOut = 0;
  std::vector<std::int32_t> m_protoListenTo;
  engine::Handle<engine::GameObject> m_loadingAnim;

  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Listen(float timeout, std::vector<std::int32_t> protos);
  void StopListening();
  void End();

  engine::TaskHandle timeoutTask_{};
  engine::TaskHandle animationTask_{};
};

}  // namespace quill::sockets
