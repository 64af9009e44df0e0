// DateTime (LocalDateTime) as scripts reach it: a local date and time.
#include <memory>

#include "lua/Bind.h"
#include "util/LocalDateTime.h"

namespace quill::util {

// The fields are bound straight to the struct's members, so their names here must stay as the
// scripts spell them. Each Doc text belongs to the entry just before it; moving an entry means
// moving its text too.
QUILL_LUA_BINDINGS(GameUtilsFormat) {
  // Now goes through a lambda because LocalDateTime::Now returns a plain value: make_shared gives
  // each call an object of its own.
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
      .Static("Now", [] { return std::make_shared<LocalDateTime>(LocalDateTime::Now()); })
      .Doc("the current local date-time");
}

}  // namespace quill::util
