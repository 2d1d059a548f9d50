/*
 * Converts between calendar fields, day-count date-times and packed DOS date-times. Encoding
 * counts days from year 1 with DaysBeforeYear and shifts by kDateDelta; decoding splits a value
 * with SplitDateTime, then walks back to year, month and day, or divides the milliseconds into
 * time fields. The DOS conversions go through these, so their range rules apply.
 */
#include "rtl/DateTime.h"

#include <cmath>

#include "rtl/SysUtils.h"

namespace rtl {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30, the zero of TDateTime.
constexpr int32_t kDateDelta = 693594;

int32_t DaysBeforeYear(int32_t year) {
  int32_t y = year - 1;
  // Leap days before the year are y/4 - y/100 + y/400; for year 1899, y = 1898 gives 692770 + 460
  // = 693230.
  return y * 365 + y / 4 - y / 100 + y / 400;
}

// Whole days and the milliseconds into the day. The fraction counts away from
// the date for days before 1899-12-30 (-1.25 is 1899-12-29 06:00), and a time
// that rounds up to midnight moves to the next day.
void SplitDateTime(TDateTime dt, int32_t& days, int32_t& msOfDay) {
  double whole = std::trunc(dt);
  // A fraction that rounds to a full day, such as 0.9999999999, yields 86400000 ms and is carried
  // into days below.
  auto ms = static_cast<int64_t>(std::llround(std::fabs(dt - whole) * kMSecsPerDay));
  days = static_cast<int32_t>(whole);
  if (ms >= kMSecsPerDay) {
    ms -= kMSecsPerDay;
    days += dt < 0 ? -1 : 1;
  }
  msOfDay = static_cast<int32_t>(ms);
}

}  // namespace

bool IsLeapYear(uint16_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint16_t DaysInMonth(uint16_t year, uint16_t month) {
  static constexpr uint16_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  int32_t days = DaysBeforeYear(year);
  for (uint16_t m = 1; m < month; ++m) days += DaysInMonth(year, m);
  // For the zero day: 693230 + 334 days of January to November + 30 = 693594, and subtracting
  // kDateDelta gives 0.
  out = days + day - kDateDelta;
  return true;
}

bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& out) {
  if (hour > 23 || min > 59 || sec > 59 || msec > 999) return false;
  // Noon gives 43200000 / 86400000 = 0.5.
  out = ((hour * 3600000.0) + min * 60000.0 + sec * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day) {
  TDateTime dt;
  if (!TryEncodeDate(year, month, day, dt)) throw EConvertError("Invalid argument to date encode");
  return dt;
}

TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec) {
  TDateTime dt;
  if (!TryEncodeTime(hour, min, sec, msec, dt))
    throw EConvertError("Invalid argument to time encode");
  return dt;
}

void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day) {
  int32_t days, ms;
  SplitDateTime(dt, days, ms);
  int32_t serial = days + kDateDelta;  // 1 is 0001-01-01
  // Values before year 1 decode to all-zero fields.
  if (serial <= 0) {
    year = month = day = 0;
    return;
  }
  // Estimate the year, then correct it by whole years.
  int32_t y = static_cast<int32_t>(serial / 365.2425) + 1;
  while (DaysBeforeYear(y) >= serial) --y;
  while (DaysBeforeYear(y + 1) < serial) ++y;
  // Year y holds serial when DaysBeforeYear(y) < serial <= DaysBeforeYear(y + 1), which the two
  // loops above establish.
  int32_t rest = serial - DaysBeforeYear(y);  // 1-based day of the year
  uint16_t m = 1;
  while (rest > DaysInMonth(static_cast<uint16_t>(y), m))
    rest -= DaysInMonth(static_cast<uint16_t>(y), m++);
  year = static_cast<uint16_t>(y);
  month = m;
  day = static_cast<uint16_t>(rest);
}

void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec) {
  int32_t days, ms;
  SplitDateTime(dt, days, ms);
  // ms comes from the fraction's magnitude, so -1.25 decodes to 6:00, as 1.25 does.
  hour = static_cast<uint16_t>(ms / 3600000);
  min = static_cast<uint16_t>(ms / 60000 % 60);
  sec = static_cast<uint16_t>(ms / 1000 % 60);
  msec = static_cast<uint16_t>(ms % 1000);
}

TDateTime FileDateToDateTime(int32_t dosDateTime) {
  auto v = static_cast<uint32_t>(dosDateTime);
  uint16_t time = v & 0xFFFF, date = v >> 16;
  // Seconds are stored halved, so field 29 reads as 58; a month or day of 0, seconds over 29,
  // minutes over 59 or hours over 23 make the encoders raise EConvertError.
  return EncodeDate(static_cast<uint16_t>((date >> 9) + 1980), (date >> 5) & 0x0F, date & 0x1F) +
         EncodeTime(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2, 0);
}

int32_t DateTimeToFileDate(TDateTime dt) {
  uint16_t year, month, day, hour, min, sec, msec;
  DecodeDate(dt, year, month, day);
  // Seven bits hold the years since 1980, so only 1980..2107 fit.
  if (year < 1980 || year > 2107) return 0;
  DecodeTime(dt, hour, min, sec, msec);
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
  // Odd seconds drop to the even second below: 45 is stored as 22 and reads back as 44.
  uint32_t time = static_cast<uint32_t>(hour << 11 | min << 5 | sec / 2);
  return static_cast<int32_t>(date << 16 | time);
}

}  // namespace rtl
