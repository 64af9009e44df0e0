// GameUtils formatting as scripts reach it, and the date-time values it returns.
#include <memory>
#include <tuple>

#include "lua/Bind.h"
#include "util/GameUtilsFormat.h"

namespace quill::util {
namespace {

// Copies the value into shared ownership, so the DateTime a script receives does not depend on the
// temporary it was made from. DateTime.Now, StampToString and StringToDateTime all return their
// result this way; a new function that returns a date-time should do the same to hand scripts the
// same kind of object.
std::shared_ptr<LocalDateTime> Shared(const LocalDateTime& value) {
  return std::make_shared<LocalDateTime>(value);
}

}  // namespace

// Registers the DateTime type first and then the functions that return it. The lambdas hold no
// logic of their own: they fix the argument types that scripts must supply and forward to
// GameUtilsFormat, so behaviour is changed there and script-visible names and Doc texts are
// changed here. Text arrives as std::string and is passed on as a string_view, which stays valid
// for the length of the call.
QUILL_LUA_BINDINGS(GameUtilsFormat) {
  // The properties are bound straight to the data members. The ranges appear in the Doc texts
  // alone and nothing in this registration enforces them, so a changed field needs its Doc changed
  // by hand.
  m.Class<LocalDateTime>("DateTime")
      .Doc("a local date and time")
      .Property("Year", &LocalDateTime::Year)
      .Doc("the year")
      .Property("Month", &LocalDateTime::Month)
      .Doc("the month, 1..12")
      .Property("Day", &LocalDateTime::Day)
      .Doc("the day of the month, 1..31")
      .Property("Hour", &LocalDateTime::Hour)
      .Doc("the hour, 0..23")
      .Property("Minute", &LocalDateTime::Minute)
      .Doc("the minute, 0..59")
      .Property("Second", &LocalDateTime::Second)
      .Doc("the second, 0..59")
      .Property("Millisecond", &LocalDateTime::Millisecond)
      .Doc("the millisecond, 0..999")
      .Method("ToString", &LocalDateTime::ToString)
      .Doc("the date-time as \"yyyy-MM-dd HH:mm:ss\"")
      .Static("Now", [] { return Shared(LocalDateTime::Now()); })
      .Doc("the current local date-time");

  using GU = GameUtilsFormat;
  // Parameter types decide what a script may pass. Char2String takes an optional array, so nil
  // reaches the function and is answered with "?", whereas CharToString and GetCharEnd take a
  // plain array. CharToString returns an optional, which is how an empty buffer becomes nil. The
  // names given here are the ones scripts call, so renaming one breaks its callers even if the C++
  // method keeps its name.
  m.StaticClass("GameUtils")
      .Function("ToMoneyString", [](std::int64_t score) { return GU::ToMoneyString(score); })
      .Doc("the number with \",\" every four digits: 123456789 -> \"1,2345,6789\"")
      .Function("ExceptMoneyString",
                [](const std::string& text) { return GU::ExceptMoneyString(text); })
      .Doc("the text's digits only, grouped as ToMoneyString does")
      // The by-reference argument comes back as a second result.
      .Function("RemoveComma",
                [](std::string text) {
                  // The lambda takes text by value because RemoveComma writes into its argument.
                  // After the call both strings are equal: "1,2345" comes back as "12345" twice.
                  std::string result = GU::RemoveComma(text);
                  return std::make_tuple(result, text);
                })
      .Doc("the text without commas, returned twice (the second for the by-reference argument)")
      .Function("SwitchScoreString",
                [](const std::string& text) { return GU::SwitchScoreString(text); })
      .Doc("the amount in Chinese capital numerals")
      .Function("SubString",
                [](const std::string& text, int width) { return GU::SubString(text, width); })
      .Doc("the longest prefix narrower than width (CJK counts 2), plus \"...\" when cut")
      .Function("GetStringLength",
                [](const std::string& text) { return GU::GetStringLength(text); })
      .Doc("the text's width (a CJK ideograph counts 2)")
      .Function("IsHasChineseWords",
                [](const std::string& text) { return GU::IsHasChineseWords(text); })
      .Doc("whether any character is outside 7-bit ASCII")
      .Function(
          "Char2String",
          [](std::optional<std::vector<std::uint16_t>> chars) { return GU::Char2String(chars); })
      .Doc("the text of an array of UTF-16 code units (\"?\" for nil)")
      .Function("CharToString",
                [](const std::vector<std::uint16_t>& chars) { return GU::CharToString(chars); })
      .Doc("the text before the first NUL of an array of UTF-16 code units, or nil")
      .Function("GetCharEnd",
                [](const std::vector<std::uint16_t>& chars) { return GU::GetCharEnd(chars); })
      .Doc("the index of the first NUL in an array of UTF-16 code units, or its length")
      .Function("Format", [](const std::string& format,
                             const std::string& param) { return GU::Format(format, param); })
      .Doc("fills \"{0}\", \"{1,-8}\", \"{2:D4}\" from a JSON array of values")
      .Function("IPToUInt32", [](const std::string& address) { return GU::IPToUInt32(address); })
      .Doc("\"1.2.3.4\" as a 32-bit number with the first part in the lowest byte")
      .Function("GetBitValue",
                [](std::int32_t from, std::int32_t bit) { return GU::GetBitValue(from, bit); })
      .Doc("whether bit number bit (0 lowest) of the value is set")
      .Function("SetBitValue", [](std::int32_t value, std::uint16_t index,
                                  bool bit) { return GU::SetBitValue(value, index, bit); })
      .Doc("the value with bit number index set or cleared")
      .Function("Random", [](float min, float max) { return GU::Random(min, max); })
      .Doc("a random number in min..max")
      .Function("RandomInt",
                [](std::int32_t min, std::int32_t max) { return GU::RandomInt(min, max); })
      .Doc("a random whole number with min <= n < max (min when equal)")
      .Function("StampToString",
                [](std::int64_t stamp) { return Shared(GU::StampToString(stamp)); })
      .Doc("milliseconds since 1970 UTC as a local DateTime")
      .Function("StampToStrings", [](std::int64_t stamp) { return GU::StampToStrings(stamp); })
      .Doc("milliseconds since 1970 UTC as \"yyyy-MM-dd  HH:mm:ss\" local time")
      .Function("StringToDateTime",
                [](const std::string& text) { return Shared(GU::StringToDateTime(text)); })
      .Doc("\"yyyy-MM-dd[ HH:mm[:ss[.fff]]]\" (or with \"/\") as a DateTime");
}

}  // namespace quill::util
