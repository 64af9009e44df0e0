#pragma once
// Huawei log-in, pay, owned purchases and the play-time verification steps, done by the
// activity; a successful log-in goes on to the operator's web API. The activity sends its
// answers to the scene object "HWHelper".

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"

namespace quill::platform {

class HWHelper : public engine::Behaviour, public engine::ComponentSingletion<HWHelper> {
  QUILL_COMPONENT(HWHelper)

 public:
  // The keys of the seven fields of the activity's log-in answer, in their order.
  static const std::vector<std::string>& LoginFieldKeys();

  HWHelper();

  void HWLogin(const std::string& _gid, int cmdId, const std::string& _channel);
  void Pay(const std::string& rechargeID, int type, const std::string& playerID);
  void OwnedPurchases(const std::string& _playerID);
  void AddictionPreventionVerification_1();
  void AddictionPreventionVerification_2();
  void AddictionPreventionVerification_3();

  // Messages of the activity.
  // Throws std::invalid_argument when the text has fewer than seven fields.
  void LoginSuccess(const std::string& data);
  void LoginFailed(const std::string&) {}
  void AddictionPreventionVerification_2Result(const std::string&) {}

  // The seven-field answer as the web log-in's JSON text, or throws std::invalid_argument.
  static std::string LoginJson(const std::string& data);
  // The web API base address + "api/Recharge/HWAPKPay?".
  static std::string PayAddress();

  void OnApplicationQuit() override;

  std::string gid;
  int cmdID = 0;
  std::string channel;
};

}  // namespace quill::platform
