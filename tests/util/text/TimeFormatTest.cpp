// Time stamps shown in a fixed zone: the test sets TZ itself and restores it afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "util/GameUtilsFormat.h"

namespace quill::util {
namespace {

// Sets TZ for the life of one object and puts the earlier state back at the end of the scope, even
// when an assertion leaves the test early. TZ belongs to the whole process, not to one test.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // Copied before setenv, since getenv's pointer may not outlive a change to the variable.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // The C library may hold on to the zone it read earlier; tzset makes it read TZ again.
    tzset();
  }
  ~ZoneGuard() {
    // An empty optional means TZ was not set, which differs from TZ set to an empty text.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// POSIX zone rules, so the test needs no time-zone database on the machine.
constexpr const char* kChina = "CST-8";
// POSIX offsets count westward, so CET-1 is one hour ahead of UTC. Summer time runs from the last
// Sunday of March to the last Sunday of October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(TimeStamp, ShownInTheLocalZone) {
  ZoneGuard zone(kChina);
  EXPECT_EQ(GameUtilsFormat::StampToStrings(0), "1970-01-01  08:00:00");
  EXPECT_EQ(GameUtilsFormat::StampToStrings(1700000000123), "2023-11-15  06:13:20");
  // One millisecond before the epoch rounds down to second -1 with 999 ms left over; dividing
  // towards zero would show 08:00:00.
  EXPECT_EQ(GameUtilsFormat::StampToStrings(-1), "1970-01-01  07:59:59");
  const LocalDateTime t = GameUtilsFormat::StampToString(1700000000123);
  EXPECT_EQ(t, (LocalDateTime{2023, 11, 15, 6, 13, 20, 123}));
  EXPECT_EQ(GameUtilsFormat::StampToString(-1).Millisecond, 999);
}

TEST(TimeStamp, UsesTheOffsetOfTheStampsOwnInstant) {
  // Summer time: the offset in July differs from the one at the epoch.
  ZoneGuard zone(kCentralEurope);
  // 09:46:40 UTC plus two summer hours; the November stamp below gets one hour.
  EXPECT_EQ(GameUtilsFormat::StampToStrings(1720000000000), "2024-07-03  11:46:40");
  EXPECT_EQ(GameUtilsFormat::StampToStrings(1700000000000), "2023-11-14  23:13:20");
}

TEST(TimeStamp, BeyondTheCalendarFallsBackToNow) {
  ZoneGuard zone(kChina);
  engine::World world;
  engine::LogCapture log;
  const int thisYear = LocalDateTime::Now().Year;
  for (std::int64_t stamp :
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
        std::int64_t{253402300800000} * 2, std::int64_t{-62135596800001} * 2}) {
    EXPECT_EQ(GameUtilsFormat::StampToString(stamp).Year, thisYear) << stamp;
  }
  // The last second of year 9999 here is 16:00 of that day in UTC; one more is year 10000.
  EXPECT_EQ(GameUtilsFormat::StampToStrings(253402271999000), "9999-12-31  23:59:59");
  EXPECT_EQ(GameUtilsFormat::StampToString(253402272000000).Year, thisYear);
  EXPECT_EQ(GameUtilsFormat::StampToStrings(-62135625600000), "0001-01-01  00:00:00");
  EXPECT_EQ(GameUtilsFormat::StampToString(-62135625601000).Year, thisYear);
  // The four stamps of the loop and the two just past either end log an error; the two edge stamps
  // do not.
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "outside the calendar"), 6u) << log.Text();
}

TEST(DateText, CommonFormsParse) {
  ZoneGuard zone(kChina);
  // The fraction is a decimal part of a second, so .25 gives 250 ms. Parts left out become zero.
  const struct {
    const char* text;
    LocalDateTime value;
  } cases[] = {
      {"2024-03-05", {2024, 3, 5, 0, 0, 0, 0}},
      {"2024/3/5", {2024, 3, 5, 0, 0, 0, 0}},
      {"2024-03-05 14:07", {2024, 3, 5, 14, 7, 0, 0}},
      {"2024-03-05 14:07:09", {2024, 3, 5, 14, 7, 9, 0}},
      {"2024-03-05T14:07:09.25", {2024, 3, 5, 14, 7, 9, 250}},
      {"  2000/02/29 23:59:59  ", {2000, 2, 29, 23, 59, 59, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameUtilsFormat::StringToDateTime(c.text), c.value) << c.text;
}

TEST(DateText, UnparsableTextLogsAndGivesNow) {
  engine::World world;
  engine::LogCapture log;
  const int thisYear = LocalDateTime::Now().Year;
  for (const char* text : {"", "yesterday", "2023-02-29", "2024-13-01", "2024-01-01 24:00",
                           "2024-01-01 10:60", "2024-01-01x", "2024-01/01", "12024-01-01"}) {
    EXPECT_EQ(GameUtilsFormat::StringToDateTime(text).Year, thisYear) << text;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "Time Type Error!!"), 9u) << log.Text();
}

}  // namespace
}  // namespace quill::util
