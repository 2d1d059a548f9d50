// Calendar date-time (days since 1899-12-30 with the time as the fraction)
// and DOS date-time conversions.
#pragma once

#include <cstdint>

namespace rtl {

using TDateTime = double;

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& out);
bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& out);
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);  // EConvertError when invalid
TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec);
void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);
bool IsLeapYear(uint16_t year);
uint16_t DaysInMonth(uint16_t year, uint16_t month);

// DOS date-time: time in the low 16 bits (seconds/2, minutes, hours), date in
// the high 16 bits (day, month, years since 1980).
TDateTime FileDateToDateTime(int32_t dosDateTime);  // EConvertError when invalid
int32_t DateTimeToFileDate(TDateTime dt);           // 0 outside 1980..2107
TDateTime Now();

}  // namespace rtl
