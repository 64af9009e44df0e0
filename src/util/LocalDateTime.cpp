/*
 * Builds local date-times from the system clock or a count of seconds, prints them, and checks
 * calendar dates. Now() splits the clock into seconds and milliseconds and leaves the zone
 * conversion to FromUnixSeconds.
 */
#include "util/LocalDateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quill::util {

std::string LocalDateTime::ToString() const {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute,
                Second);
  return text;
}

bool LocalDateTime::FromUnixSeconds(std::int64_t seconds, int millisecond, LocalDateTime& out) {
  // Years 1..9999 lie well inside ±2^40 seconds; the guard keeps time_t and tm_year safe.
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  if (seconds > kLimit || seconds < -kLimit) return false;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // The output is written only after this and the year check succeed, so a failed call leaves the
  // caller's value as it was.
  if (!localtime_r(&t, &tm)) return false;
  const long long year = static_cast<long long>(tm.tm_year) + 1900;
  if (year < 1 || year > 9999) return false;
  out.Year = static_cast<int>(year);
  out.Month = tm.tm_mon + 1;
  out.Day = tm.tm_mday;
  out.Hour = tm.tm_hour;
  out.Minute = tm.tm_min;
  // A leap second, which tm reports as 60, is folded into 59 to keep the field within 0..59.
  out.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  out.Millisecond = millisecond;
  return true;
}

LocalDateTime LocalDateTime::Now() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  LocalDateTime now;
  FromUnixSeconds(ms / 1000, static_cast<int>(ms % 1000), now);
  return now;
}

bool IsCalendarDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February 1900 ends on the 28th, since 1900 divides by 100 but not by 400; February 2000 ends
  // on the 29th.
  const int last = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= last;
}

}  // namespace quill::util
