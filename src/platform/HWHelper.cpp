/*
 * Carries a log-in through two legs: HWLogin remembers its arguments and asks the activity to sign
 * in, and the later LoginSuccess message is turned into JSON and sent to the web API with those
 * remembered values. A log-in that gets this far also starts play-time step 1, while quitting runs
 * step 3. Payment and purchase requests go straight to the activity and leave no state here.
 */
#include "platform/HWHelper.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/AndroidClass.h"
#include "web/WebSocketComponent.h"

namespace quill::platform {

const std::vector<std::string>& HWHelper::LoginFieldKeys() {
  static const std::vector<std::string> keys{"ts",       "playerId",   "playerLevel", "playerSSign",
                                             "nickname", "headimgurl", "unionid"};
  return keys;
}

HWHelper::HWHelper() {
  // The string is the message name the activity sends, so it must stay as it is even if the C++
  // method is renamed.
  RegisterMessageHandler("LoginSuccess", [this](const std::string& t) { LoginSuccess(t); });
  RegisterMessageHandler("LoginFailed", [this](const std::string& t) { LoginFailed(t); });
  RegisterMessageHandler("AddictionPreventionVerification_2Result", [this](const std::string& t) {
    AddictionPreventionVerification_2Result(t);
  });
}

std::string HWHelper::PayAddress() {
  return web::WebSocketComponent::Instance()->url + "api/Recharge/HWAPKPay?";
}

void HWHelper::HWLogin(const std::string& _gid, int cmdId, const std::string& _channel) {
  // Stored before the call because the answer carries none of these three; LoginSuccess reads them
  // back, and a later HWLogin overwrites them.
  gid = _gid;
  cmdID = cmdId;
  channel = _channel;
  AndroidClass::ActivityJavaObject().Call("LoginHW", {PayAddress()});
}

void HWHelper::Pay(const std::string& rechargeID, int type, const std::string& playerID) {
  AndroidClass::ActivityJavaObject().Call("StartPay", {PayAddress(), rechargeID, type, playerID});
}

void HWHelper::OwnedPurchases(const std::string& _playerID) {
  AndroidClass::ActivityJavaObject().Call("OwnedPurchases", {_playerID});
}

void HWHelper::AddictionPreventionVerification_1() {
  AndroidClass::ActivityJavaObject().Call("AddictionPreventionVerification_1");
}

void HWHelper::AddictionPreventionVerification_2() {
  AndroidClass::ActivityJavaObject().Call("AddictionPreventionVerification_2");
}

void HWHelper::AddictionPreventionVerification_3() {
  AndroidClass::ActivityJavaObject().Call("AddictionPreventionVerification_3");
}

std::string HWHelper::LoginJson(const std::string& data) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = data.find(',', start);
    // Empty pieces count as fields: "a,,b" yields "a", "" and "b", and an empty text yields one
    // empty field.
    fields.push_back(data.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const auto& keys = LoginFieldKeys();
  if (fields.size() < keys.size())
    throw std::invalid_argument("HWHelper.LoginSuccess: the answer has " +
                                std::to_string(fields.size()) +
                                " fields, seven were expected (ts,playerId,playerLevel,"
                                "playerSSign,nickname,headimgurl,unionid)");
  nlohmann::ordered_json json;
  // Fields beyond the seventh are ignored, and ordered_json keeps the keys in the order of
  // LoginFieldKeys.
  for (std::size_t i = 0; i < keys.size(); ++i) json[keys[i]] = fields[i];
  // With the replace handler, invalid UTF-8 in a field becomes U+FFFD; the default handler would
  // throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void HWHelper::LoginSuccess(const std::string& data) {
  // Parsed first, so a short answer throws before the web log-in or the verification step begins.
  const std::string json = LoginJson(data);
  web::WebSocketComponent::Instance()->HWLogin(json, gid, cmdID, channel);
  AddictionPreventionVerification_1();
}

void HWHelper::OnApplicationQuit() {
  AddictionPreventionVerification_3();
}

}  // namespace quill::platform
