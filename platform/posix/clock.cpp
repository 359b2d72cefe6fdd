// The current time in UTC.
#include "stand_in.h"

#include <time.h>

// Splits a single reading of the realtime clock into UTC calendar fields, so that the seconds and
// the milliseconds belong to the same instant.
extern "C" void GetSystemTime(LPSYSTEMTIME out) {
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    struct tm utc = {};
    gmtime_r(&seconds, &utc);
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
    out->wYear = static_cast<WORD>(utc.tm_year + 1900);
    out->wMonth = static_cast<WORD>(utc.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    out->wDay = static_cast<WORD>(utc.tm_mday);
    out->wHour = static_cast<WORD>(utc.tm_hour);
    out->wMinute = static_cast<WORD>(utc.tm_min);
    out->wSecond = static_cast<WORD>(utc.tm_sec);
    out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
