// GameUtils formatting as scripts reach it, and the date-time values it returns.
#include <memory>
#include <tuple>

#include "lua/Bind.h"
#include "util/GameUtilsFormat.h"

namespace quill {
namespace {

std::shared_ptr<LocalDateTime> Shared(const LocalDateTime& value) {
  return std::make_shared<LocalDateTime>(value);
}

}  // namespace

QUILL_LUA_BINDINGS(GameUtilsFormat) {
  m.Class<LocalDateTime>("DateTime")
      .Property("Year", &LocalDateTime::Year)
      .Property("Month", &LocalDateTime::Month)
      .Property("Day", &LocalDateTime::Day)
      .Property("Hour", &LocalDateTime::Hour)
      .Property("Minute", &LocalDateTime::Minute)
      .Property("Second", &LocalDateTime::Second)
      .Property("Millisecond", &LocalDateTime::Millisecond)
      .Method("ToString", &LocalDateTime::ToString)
      .Static("Now", [] { return Shared(LocalDateTime::Now()); });

  namespace GU = GameUtils;
  m.StaticClass("GameUtils")
      .Function("ToMoneyString", [](std::int64_t score) { return GU::ToMoneyString(score); })
      .Function("ExceptMoneyString",
                [](const std::string& text) { return GU::ExceptMoneyString(text); })
      // The by-reference argument comes back as a second result.
      .Function("RemoveComma",
                [](std::string text) {
                  std::string result = GU::RemoveComma(text);
                  return std::make_tuple(result, text);
                })
      .Function("SwitchScoreString",
                [](const std::string& text) { return GU::SwitchScoreString(text); })
      .Function("SubString",
                [](const std::string& text, int width) { return GU::SubString(text, width); })
      .Function("GetStringLength",
                [](const std::string& text) { return GU::GetStringLength(text); })
      .Function("IsHasChineseWords",
                [](const std::string& text) { return GU::IsHasChineseWords(text); })
      .Function(
          "Char2String",
          [](std::optional<std::vector<std::uint16_t>> chars) { return GU::Char2String(chars); })
      .Function("CharToString",
                [](const std::vector<std::uint16_t>& chars) { return GU::CharToString(chars); })
      .Function("GetCharEnd",
                [](const std::vector<std::uint16_t>& chars) { return GU::GetCharEnd(chars); })
      .Function("Format", [](const std::string& format,
                             const std::string& param) { return GU::Format(format, param); })
      .Function("IPToUInt32", [](const std::string& address) { return GU::IPToUInt32(address); })
      .Function("GetBitValue",
                [](std::int32_t from, std::int32_t bit) { return GU::GetBitValue(from, bit); })
      .Function("SetBitValue", [](std::int32_t value, std::uint16_t index,
                                  bool bit) { return GU::SetBitValue(value, index, bit); })
      .Function("Random", [](float min, float max) { return GU::Random(min, max); })
      .Function("RandomInt",
                [](std::int32_t min, std::int32_t max) { return GU::RandomInt(min, max); })
      .Function("StampToString",
                [](std::int64_t stamp) { return Shared(GU::StampToString(stamp)); })
      .Function("StampToStrings", [](std::int64_t stamp) { return GU::StampToStrings(stamp); })
      .Function("StringToDateTime",
                [](const std::string& text) { return Shared(GU::StringToDateTime(text)); });
}

}  // namespace quill
