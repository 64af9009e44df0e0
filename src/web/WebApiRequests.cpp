/*
 * Builds request URLs and the feedback body from a base address, the caller's values and the keys
 * in `crypt_`. Most calls with a payload fill an ordered JSON object, sign a joined string of
 * chosen values, and escape the result for the URL. The order of members and of signed values is
 * part of each request, so neither may be rearranged. The two static functions at the end supply
 * the notice's check number from the local clock.
 */
#include "web/WebApiRequests.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "web/WebEscaping.h"

namespace quill::web {
namespace {

using Payload = nlohmann::ordered_json;

// An indent of -1 writes one line without padding, and `false` leaves non-ASCII text unescaped for
// the later escaping step.
std::string Compact(const Payload& payload) {
  // Texts from scripts may hold broken UTF-8; they become U+FFFD rather than a thrown
  // error, and the compatible escaping turns them into "?" like any other non-ASCII text.
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// int.Parse's accepted form: optional surrounding white space, an optional sign, digits.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars accepts a minus sign but not a plus, so one plus is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int32_t value = 0;
  // The whole text must be used: " +42 " gives 42, "4x" stops early and fails, and "3000000000"
  // fails as out of range.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

WebApiRequests::WebApiRequests(const base::CryptoHelper& crypt, std::string baseUrl)
    : crypt_(crypt), baseUrl_(std::move(baseUrl)) {}

// The key is appended directly to the text, with no separator, before hashing.
std::string WebApiRequests::Sign(std::string_view text) const {
  return base::CryptoHelper::Md5Encrypt(Cat({text, crypt_.SignKey()}));
}

std::string WebApiRequests::Version(std::string_view channel) const {
  return EscapeForUrl(Cat({baseUrl_, "api/Main/CheckUpdate?channel=", channel}));
}

std::string WebApiRequests::Notice(std::int32_t ck, std::string_view publicKey) const {
  const std::string ckText = std::to_string(ck);
  Payload payload;
  payload["ck"] = ckText;
  // The key travels encrypted, but the signature below covers its plain text. Only this member
  // gets the compatible escaping here, not the whole payload as in the login calls.
  payload["cr"] = CompatibleEscape(crypt_.AesEncrypt(publicKey, crypt_.AesKey()));
  payload["sign"] = Sign(Cat({ckText, publicKey}));
  return EscapeForUrl(Cat({baseUrl_, "api/Main/Notice?data=", Compact(payload)}));
}

std::string WebApiRequests::LocalLogin(std::string_view gid, std::string_view account,
                                       std::string_view pwd) const {
  Payload payload;
  payload["gid"] = gid;
  payload["acc"] = account;
  payload["pwd"] = pwd;
  // Values are joined in this order without separators: "1", "bob" and "x" are signed as "1bobx"
  // followed by the sign key.
  payload["sign"] = Sign(Cat({gid, account, pwd}));
  return EscapeForUrl(
      Cat({baseUrl_, "api/Local/LocalLogin?data=", CompatibleEscape(Compact(payload))}));
}

std::string WebApiRequests::WxLogin(std::string_view code, std::string_view gid,
                                    std::string_view channel, std::string_view machineCode) const {
  Payload payload;
  payload["gid"] = gid;
  payload["code"] = code;
  // The signature covers the channel but not the machine code, although both are sent.
  payload["sign"] = Sign(Cat({gid, code, channel}));
  payload["machineCode"] = machineCode;
  payload["channel"] = channel;
  return EscapeForUrl(
      Cat({baseUrl_, "api/WxLogin/Login?data=", CompatibleEscape(Compact(payload))}));
}

std::string WebApiRequests::WxReLogin(std::string_view refreshCode, std::string_view gid,
                                      std::string_view channel,
                                      std::string_view machineCode) const {
  Payload payload;
  payload["gid"] = gid;
  payload["refresh_token"] = refreshCode;
  // Follows the same signing order as WxLogin, with the refresh code in place of the login code.
  payload["sign"] = Sign(Cat({gid, refreshCode, channel}));
  payload["machineCode"] = machineCode;
  payload["channel"] = channel;
  return EscapeForUrl(
      Cat({baseUrl_, "api/WxLogin/ReLogin?data=", CompatibleEscape(Compact(payload))}));
}

std::string WebApiRequests::HwLogin(std::string_view huaweiData, std::string_view gid,
                                    std::string_view channel, std::string_view machineCode) const {
  Payload payload;
  payload["gid"] = gid;
  payload["huaweiData"] = huaweiData;
  payload["machineCode"] = machineCode;
  // The signed order differs from the member order, and the machine code is included, unlike in
  // the WxLogin and WxReLogin signatures. This payload also goes through FormEscape instead of
  // CompatibleEscape.
  payload["sign"] = Sign(Cat({gid, channel, machineCode, huaweiData}));
  payload["channel"] = channel;
  return EscapeForUrl(Cat({baseUrl_, "api/APKLogin/HWLogin?data=", FormEscape(Compact(payload))}));
}

// Uses neither JSON nor a signature. Before escaping, values 7, 42 and 2001 become
// "params=7,42,2001", followed by the return link as `applink`.
std::string WebApiRequests::Pay(int rechargeId, int playerId, int chargeType,
                                std::string_view returnLink) const {
  return EscapeForUrl(
      Cat({baseUrl_, "api/Recharge/Pay?params=", std::to_string(rechargeId), ",",
           std::to_string(playerId), ",", std::to_string(chargeType), "&applink=", returnLink}));
}

std::string WebApiRequests::CustomerService() const {
  return EscapeForUrl(baseUrl_ + "api/Main/CustomerService");
}

std::string WebApiRequests::Activity(std::string_view channel) const {
  return EscapeForUrl(Cat({baseUrl_, "api/Main/Activity?channel=", channel}));
}

std::optional<WebPost> WebApiRequests::Feedback(std::string_view playerId, std::string_view text,
                                                std::string_view type, std::string& error) const {
  const auto player = ParseInt32(playerId);
  const auto kind = ParseInt32(type);
  // When both numbers are bad, the error names only playerid.
  if (!player || !kind) {
    error = std::string("SendFeedback: ") + (!player ? "playerid" : "type") +
            " must be a decimal 32-bit integer, got \"" + std::string(!player ? playerId : type) +
            "\"";
    return std::nullopt;
  }
  Payload payload;
  // The parsed numbers are stored, so JSON carries them unquoted and without any plus sign or
  // padding.
  payload["playerid"] = *player;
  payload["icon"] = nullptr;
  payload["text"] = text;
  payload["type"] = *kind;
  WebPost post;
  post.body = Compact(payload);
  // Signs the finished body text, so any change to the body after this point would no longer match
  // the signature.
  post.url = EscapeForUrl(Cat({baseUrl_, "api/Main/Feedback?sign=", Sign(post.body)}));
  return post;
}

std::int32_t WebApiRequests::NoticeCheckNumber(std::int64_t localTicks, std::mt19937_64& random) {
  // Keeps the low 32 bits as a signed value: 4294967291 becomes -5, whose bound is 5 and whose
  // result lies in 0 to 4.
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(localTicks));
  // The magnitude as 64 bits: the lowest 32-bit value has no positive twin.
  const std::int64_t bound = low < 0 ? -static_cast<std::int64_t>(low) : low;
  // A bound of 0 would give the distribution an upper end below its lower one; a bound of 1 leaves
  // only 0 to pick.
  if (bound <= 1) return 0;
  std::uniform_int_distribution<std::int64_t> pick(0, bound - 1);
  return static_cast<std::int32_t>(pick(random));
}

std::int64_t WebApiRequests::LocalTicksNow() {
  using namespace std::chrono;
  constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Nanoseconds divided by 100 give the 100 ns units used for the result.
  const auto sinceEpoch = duration_cast<nanoseconds>(now.time_since_epoch()).count() / 100;
  // The zone offset is in seconds and includes daylight saving time; one hour ahead adds 3600 *
  // 10,000,000 units.
  return kTicksAtUnixEpoch + sinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000;
}

}  // namespace quill::web
