/*
 * Checks the date serials of the runtime library, where the whole part counts days and the
 * fraction is the time of day. The tests encode and decode dates against known serials and across
 * four centuries. They check refusal of impossible dates and times, millisecond rounding with
 * carry into the next day, and negative serials. They also cover the packed DOS date-time form
 * used for file times.
 */
#include <gtest/gtest.h>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace {

TEST(TDateTime, CountsDaysFromDecember30Of1899) {
  struct Case {
    uint16_t y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},     {1900, 1, 1, 2},    {1980, 1, 1, 29221},     {2000, 2, 29, 36585},
      {2107, 12, 31, 75971}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(rtl::EncodeDate(c.y, c.m, c.d), c.serial);
    uint16_t y, m, d;
    // Three quarters of a day is added away from zero, so decoding must ignore the time part. For
    // negative serials the shift is subtracted, which keeps the value on the same day.
    rtl::DecodeDate(c.serial + (c.serial < 0 ? -0.75 : 0.75), y, m, d);  // any time of the day
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(TDateTime, EveryDayOfFourCenturiesRoundTrips) {
  // The test starts at the first day's serial and expects each following day to be exactly one
  // more. Any gap or repeat at a month, year or century boundary fails.
  double expected = rtl::EncodeDate(1800, 1, 1);
  for (uint16_t y = 1800; y < 2200; ++y)
    for (uint16_t m = 1; m <= 12; ++m)
      for (uint16_t d = 1; d <= rtl::DaysInMonth(y, m); ++d) {
        ASSERT_EQ(rtl::EncodeDate(y, m, d), expected) << y << "-" << m << "-" << d;
        uint16_t yy, mm, dd;
        rtl::DecodeDate(expected, yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
        ++expected;
      }
}

TEST(TDateTime, RefusesDatesAndTimesThatDoNotExist) {
  rtl::TDateTime out;
  // A century year is a leap year only when divisible by 400, so 1900 has no February 29 and 2000
  // has one.
  EXPECT_FALSE(rtl::TryEncodeDate(1900, 2, 29, out));
  EXPECT_TRUE(rtl::TryEncodeDate(2000, 2, 29, out));
  EXPECT_FALSE(rtl::TryEncodeDate(2021, 13, 1, out));
  // Year 0 is out of range.
  EXPECT_FALSE(rtl::TryEncodeDate(0, 1, 1, out));
  EXPECT_FALSE(rtl::TryEncodeTime(24, 0, 0, 0, out));
  EXPECT_FALSE(rtl::TryEncodeTime(0, 0, 60, 0, out));
  EXPECT_THROW(rtl::EncodeDate(2021, 4, 31), rtl::EConvertError);
  EXPECT_THROW(rtl::EncodeTime(0, 60, 0, 0), rtl::EConvertError);
}

TEST(TDateTime, TimeOfDayRoundsToTheMillisecondAndCarriesIntoTheNextDay) {
  uint16_t h, mi, s, ms, y, mo, d;
  rtl::DecodeTime(rtl::EncodeTime(13, 45, 58, 123), h, mi, s, ms);
  // The four parts are packed into one number, so a single comparison shows them all.
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 134558123);
  // This is 0.2 ms before midnight. Rounding to the millisecond carries it into the next day at
  // 00:00:00.000, for both the date and the time.
  rtl::TDateTime nearlyMidnight = rtl::EncodeDate(2020, 12, 31) + (86400000 - 0.2) / 86400000;
  rtl::DecodeDate(nearlyMidnight, y, mo, d);
  rtl::DecodeTime(nearlyMidnight, h, mi, s, ms);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20210101);
  EXPECT_EQ(h + mi + s + ms, 0);
  // Before the zero the fraction still counts forward from the day's start.
  rtl::DecodeDate(-1.25, y, mo, d);
  // For -1.25, the whole part -1 is the day before day zero, and the .25 counts forward from that
  // day's start: 06:00, not 18:00.
  rtl::DecodeTime(-1.25, h, mi, s, ms);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
}

TEST(DosDateTime, ConvertsBothWays) {
  // 2021-07-14 13:45:58
  rtl::TDateTime dt = rtl::EncodeDate(2021, 7, 14) + rtl::EncodeTime(13, 45, 58, 0);
  EXPECT_EQ(rtl::FileDateToDateTime(0x52EE6DBD), dt);
  EXPECT_EQ(rtl::DateTimeToFileDate(dt), 0x52EE6DBD);
  // One second more gives the same value, because DOS keeps seconds in 2 s steps and rounds down.
  EXPECT_EQ(rtl::DateTimeToFileDate(dt + 1.0 / 86400), 0x52EE6DBD) << "odd seconds round down";
  EXPECT_EQ(rtl::FileDateToDateTime(0x00210000), rtl::EncodeDate(1980, 1, 1));
  // This is the last day the DOS form can hold. The cast is needed because the value does not fit
  // a signed 32-bit integer.
  EXPECT_EQ(rtl::DateTimeToFileDate(rtl::EncodeDate(2107, 12, 31)),
            static_cast<int32_t>(0xFF9F0000));
  // A day before the first or after the last representable day encodes as 0.
  EXPECT_EQ(rtl::DateTimeToFileDate(rtl::EncodeDate(1979, 12, 31)), 0);
  EXPECT_EQ(rtl::DateTimeToFileDate(rtl::EncodeDate(2108, 1, 1)), 0);
  for (int32_t bad :
       {0x00000000, 0x52E06DBD, 0x52EE6DBE, 0x52EEC000})  // month 0, day 0, 60 s, 24 h
    EXPECT_THROW(rtl::FileDateToDateTime(bad), rtl::EConvertError) << std::hex << bad;
}

TEST(DosDateTime, NowIsARepresentableLocalTime) {
  rtl::TDateTime now = rtl::Now();
  // The present moment must lie inside the DOS range, so its encoding is not the out-of-range 0.
  EXPECT_NE(rtl::DateTimeToFileDate(now), 0);
  EXPECT_NO_THROW(rtl::FileDateToDateTime(rtl::DateTimeToFileDate(now)));
}

}  // namespace
