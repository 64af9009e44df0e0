#pragma once
// A date and time in the device's local time zone, as scripts receive it from the time
// helpers of GameUtils (fields named as the scripts know them: Year, Month, ...).

#include <cstdint>
#include <string>

namespace quill::util {

struct LocalDateTime {
  int Year = 1;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;   // 0..23
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;

  // "yyyy-MM-dd HH:mm:ss" (one space), for logs and script printing.
  std::string ToString() const;

  // The current local date-time of the device.
  static LocalDateTime Now();
  // The instant `seconds` after 1970-01-01 00:00 UTC in the local zone, or false when the
  // local year would leave 1..9999.
  static bool FromUnixSeconds(std::int64_t seconds, int millisecond, LocalDateTime& out);

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// True when year/month/day name a real day of the proleptic Gregorian calendar, year 1..9999.
bool IsCalendarDate(int year, int month, int day);

}  // namespace quill::util
