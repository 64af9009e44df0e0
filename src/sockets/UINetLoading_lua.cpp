// The network wait overlay as scripts reach it.
#include "lua/Bind.h"
#include "sockets/UINetLoading.h"

namespace quill::sockets {

QUILL_LUA_BINDINGS(UINetLoading) {
  // The one-argument forms differ by type: a list means reply ids, a number means the time-out.
  m.Class<UINetLoading, ui::UIWindowBehaviour>("UINetLoading")
      .Doc("the window shown while the client waits for a server's answer")
      .Static(
          "StartLoading",
          [](float timeout, std::optional<std::vector<std::int32_t>> protos) {
            // An absent list ends up as an empty one in Listen, so StartLoading(0, nil) is ended
            // by EndLoading alone, while the form without arguments listens for id 0.
            UINetLoading::StartLoading(timeout, protos);
          },
          [](std::vector<std::int32_t> protos) { UINetLoading::StartLoading(protos); },
          [](float timeout) { UINetLoading::StartLoading(timeout); },
          [] { UINetLoading::StartLoading(); })
      .Doc(
          "StartLoading([timeout,] [replyIds]): shows it until a reply id arrives or the time-out "
          "(0: none) passes; no arguments waits for command 0")
      .Static("EndLoading", [] { UINetLoading::EndLoading(); })
      .Doc("closes the overlay now shown, if any");
}

}  // namespace quill::sockets
