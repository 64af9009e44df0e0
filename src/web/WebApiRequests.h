#pragma once
// The requests of the operator's web API: each call's URL with its payload, member order,
// escaping and signature, and the feedback POST. Building only; sending and the key
// exchange's state belong to WebSocketComponent.
//
// Every returned URL has been through EscapeForUrl, so it is ready for the HTTP client.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/CryptoHelper.h"

namespace quill::web {

struct WebPost {
  std::string url;
  std::string body;  // UTF-8 JSON, sent as application/x-www-form-urlencoded
};

class WebApiRequests {
 public:
  // `crypt` must outlive this object; `baseUrl` ends with "/".
  WebApiRequests(const base::CryptoHelper& crypt, std::string baseUrl);

  std::string Version(std::string_view channel) const;
  // `ck` is the notice's check number, `publicKey` the client's fresh RSA public key text.
  std::string Notice(std::int32_t ck, std::string_view publicKey) const;
  // `pwd` is the password as the server wants it: RSA of its MD5 under the server's key.
  std::string LocalLogin(std::string_view gid, std::string_view account,
                         std::string_view pwd) const;
  std::string WxLogin(std::string_view code, std::string_view gid, std::string_view channel,
                      std::string_view machineCode) const;
  std::string WxReLogin(std::string_view refreshCode, std::string_view gid,
                        std::string_view channel, std::string_view machineCode) const;
  std::string HwLogin(std::string_view huaweiData, std::string_view gid, std::string_view channel,
                      std::string_view machineCode) const;
  std::string Pay(int rechargeId, int playerId, int chargeType, std::string_view returnLink) const;
  // Only these charge types are fetched; every other one is a page for the browser.
  static bool PayIsFetched(int chargeType) { return chargeType == 2001 || chargeType == 1001; }
  std::string CustomerService() const;
  std::string Activity(std::string_view channel) const;
  // Empty with `error` set when playerid or type is not a 32-bit decimal integer.
  std::optional<WebPost> Feedback(std::string_view playerId, std::string_view text,
                                  std::string_view type, std::string& error) const;

  // The notice's `ck`: uniform in [0, |t|) where t is the local time in 100 ns units since
  // the start of the year 1, cut to its low 32 bits as a signed number.
  static std::int32_t NoticeCheckNumber(std::int64_t localTicks, std::mt19937_64& random);
  static std::int64_t LocalTicksNow();

 private:
  std::string Sign(std::string_view text) const;

  const base::CryptoHelper& crypt_;
  std::string baseUrl_;
};

}  // namespace quill::web
