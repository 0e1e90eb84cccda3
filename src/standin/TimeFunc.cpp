// Stand-in for TimeFunc.dll, the time-function library: calendar and
// date-time-group conversions, the time scales UTC, TAI, UT1 and ET, the
// Greenwich angle, a table of timing-constant records and the prediction
// control (6P) settings. State lives only while the library is loaded.
//
// Times are days since 1950 in the scale their name gives, counted from 1950
// January 0.0 (1949-12-31 00:00): 1950-01-01 00:00 is 1.0, 1970-01-01 00:00
// is 7306.0, 2000-01-01 12:00 is 18263.5. Days of UTC have 86400 s each; a
// leap second shows only as a step of TAI - UTC. The calendar is Gregorian,
// years 1 to 9999; a year below 100 is a two-digit year (50-99 are 19xx,
// 00-49 are 20xx) wherever a year is taken.
//
// Date-time groups, written in full (blanks when the time is out of range):
//   DTG20 "YYYY/DDD HHMM SS.SSS"   DTG19 "YYYYMonDDHHMMSS.SSS"
//   DTG17 "YYYY/DDD.DDDDDDDD"      DTG15 "YYDDDHHMMSS.SSS"
// rounded to the millisecond (DTG17: to 1e-8 day), carries included.
// DTGToUTC reads at most 20 characters, blanks around them ignored, and takes
// each form with a two- or four-digit year and its logical subsets:
//   YYYY/DDD[.D...]  YYYY/DDD HH[MM[ SS[.S...]]]  YYYYMonDD[HH[MM[SS[.S...]]]]
//   YYDDD[.D...]  YYYYDDD[.D...]  YYDDDHHMM  YYDDDHHMMSS[.S...]
//   YYYYDDDHHMMSS[.S...]
// Anything else, or a field out of range, gives 0.0 and sets the last error.
// The component forms give seconds to the microsecond.
//
// Timing-constant records (refDs50UTC, leapDs50UTC, TAI-UTC s, UT1-UTC s,
// UT1 rate ms/day, polar X and Y arcsec) are kept by reference time, a new
// record replacing one of the same time. The record in force at t is the
// last one whose reference time is not after t; before the first there is
// none, and every value is 0. TAI = UTC + (TAI-UTC); UT1 = UTC + UT1-UTC +
// rate * (t - ref); ET = TAI + 32.184 s. leapDs50UTC is kept and saved only.
//
// Greenwich angle (rad, [0, 2pi)) from the FK constants C1, C1DOT and THGR70,
// with d the whole days and f the fraction since 1970 January 0.0 UT1:
//   THGR70 + C1 d + (C1 + 2pi) f + C1DOT d^2
// ThetaGrnwch takes the FK model from an EnvConst.dll handle (EnvGetFkPtr).
//
// Files (saveForm 0 text; saveMode 0 creates, 1 appends), '*' starts a
// comment:
//   TCON refDs50UTC leapDs50UTC taiMinusUTC ut1MinusUTC ut1Rate polarX polarY
//   6P startFrEpoch startTime stopFrEpoch stopTime interval
// TConLoadFile takes the TCON lines and passes over 6P lines; TimeFuncLoadFile
// takes both. A load changes nothing unless the whole file is valid, and
// is read to its end: no line longer than 1023 characters, no NUL byte.
// Get6PCardLine writes the 6P line that the settings in force make.
//
// Errors are reported through DllMain's last error message.
//
// Test hooks (prefix Standin_):
//   Standin_LastCall(): the name and arguments of the last export call;
//   Standin_WritesAfterFailure(): what the last save was given to write
//     after its first failed write (files.hpp).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>
#include "standin/fk_catalogue.hpp"
#include "standin/files.hpp"

namespace {

constexpr double two_pi = 6.283185307179586476925287;
constexpr double seconds_per_day = 86400.0;
constexpr double et_minus_tai = 32.184;  // seconds

void fail(const char* msg) { Standin_SetLastErrMsg(msg); }

// ---- calendar ----------------------------------------------------------------

// Day number (days since 1950 January 0.0) of y-m-d 00:00, Gregorian.
int64_t day_number(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 7306;  // 1970-01-01 is day 7306
}

struct date {
    int y, m, d;
};

date civil(int64_t n) {
    const int64_t z = n - 7306 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

bool leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int64_t y, int64_t m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const int64_t first_day = day_number(1, 1, 1);
const int64_t end_day = day_number(10000, 1, 1);

// A year as taken: two digits mean 1950-2049; valid are 1 to 9999.
bool full_year(int64_t& y) {
    if (y >= 0 && y < 50) y += 2000;
    else if (y >= 50 && y < 100) y += 1900;
    return y >= 1 && y <= 9999;
}

// A time split into its day number and the count of `per_day` units since
// the day began, rounded, with the carry into the next day.
bool split(double ds50, int64_t per_day, int64_t& day, int64_t& units) {
    if (!(ds50 >= static_cast<double>(first_day) && ds50 < static_cast<double>(end_day)))
        return false;
    const double whole = std::floor(ds50);
    day = static_cast<int64_t>(whole);
    units = std::llround((ds50 - whole) * static_cast<double>(per_day));
    if (units >= per_day) {
        ++day;
        units -= per_day;
    }
    return day < end_day;
}

// Calendar parts of a time, seconds kept in units of 1/per_second.
struct parts {
    date cal;
    int doy, hh, mm;
    int64_t sub;  // within the minute
};

bool time_parts(double ds50, int64_t per_second, parts& p) {
    int64_t day, units;
    if (!split(ds50, 86400 * per_second, day, units)) return false;
    p.cal = civil(day);
    p.doy = static_cast<int>(day - day_number(p.cal.y, 1, 1) + 1);
    p.hh = static_cast<int>(units / (3600 * per_second));
    p.mm = static_cast<int>(units / (60 * per_second) % 60);
    p.sub = units % (60 * per_second);
    return true;
}

// ---- date-time groups --------------------------------------------------------

enum class dtg { d20, d19, d17, d15 };

// Fixed-width fields, zero-filled: cheaper than a format string, and a
// date-time group is nothing else.
struct field_writer {
    char* p;
    field_writer& num(int64_t v, int width) {
        for (int k = width - 1; k >= 0; --k, v /= 10) p[k] = static_cast<char>('0' + v % 10);
        p += width;
        return *this;
    }
    field_writer& lit(const char* s) {
        while (*s) *p++ = *s++;
        return *this;
    }
};

template <size_t width>
void write_dtg(dtg form, double ds50, vorn::chars<width> out, const char* who) {
    char text[32] = "";
    field_writer w{text};
    parts p;
    bool ok;
    if (form == dtg::d17) {
        int64_t day, units;
        if ((ok = split(ds50, 100000000, day, units))) {
            const date cal = civil(day);
            w.num(cal.y, 4).lit("/").num(day - day_number(cal.y, 1, 1) + 1, 3).lit(".");
            w.num(units, 8);
        }
    } else if ((ok = time_parts(ds50, 1000, p))) {
        if (form == dtg::d20)
            w.num(p.cal.y, 4).lit("/").num(p.doy, 3).lit(" ").num(p.hh, 2).num(p.mm, 2).lit(" ");
        else if (form == dtg::d19)
            w.num(p.cal.y, 4).lit(month_names[p.cal.m - 1]).num(p.cal.d, 2).num(p.hh, 2)
                .num(p.mm, 2);
        else
            w.num(p.cal.y % 100, 2).num(p.doy, 3).num(p.hh, 2).num(p.mm, 2);
        w.num(p.sub / 1000, 2).lit(".").num(p.sub % 1000, 3);
    }
    if (!ok) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "%s: time out of range", who);
        fail(msg);
    }
    standin::put_text(out, text);
}

// A cursor over the text of a date-time group.
struct scanner {
    const char* p;
    const char* end;

    bool at_end() const { return p == end; }
    bool is(char c) const { return p < end && *p == c; }
    bool take(char c) { return is(c) ? (++p, true) : false; }
    size_t digit_run() const {
        size_t n = 0;
        while (p + n < end && p[n] >= '0' && p[n] <= '9') ++n;
        return n;
    }
    bool number(size_t n, int64_t& v) {
        if (digit_run() < n) return false;
        v = 0;
        for (size_t k = 0; k < n; ++k) v = v * 10 + (*p++ - '0');
        return true;
    }
    // ".ddd" as a fraction, when a point comes next; at least one digit.
    bool fraction(double& f) {
        f = 0.0;
        if (!take('.')) return true;
        const size_t n = digit_run();
        double scale = 0.1;
        for (size_t k = 0; k < n; ++k, scale /= 10) f += (*p++ - '0') * scale;
        return n > 0;
    }
};

struct fields {
    int64_t year = 0, month = 0, day = 0;  // month 0: `day` is the day of year
    bool short_year = false;               // two digits: 1950-2049
    int64_t hh = 0, mm = 0;
    double seconds = 0.0, day_fraction = 0.0;
};

bool scan_clock(scanner& s, fields& f, bool blanks) {
    if (s.at_end()) return true;
    if (!s.number(2, f.hh)) return false;
    if (s.at_end()) return true;
    if (!s.number(2, f.mm)) return false;
    if (s.at_end()) return true;
    if (blanks && !s.take(' ')) return false;
    int64_t ss;
    if (!s.number(2, ss) || !s.fraction(f.seconds)) return false;
    f.seconds += static_cast<double>(ss);
    return true;
}

bool scan_dtg(scanner s, fields& f) {
    const size_t lead = s.digit_run();
    if (s.p + lead < s.end && s.p[lead] == '/') {  // DTG20, DTG17
        f.short_year = lead == 2;
        if ((lead != 2 && lead != 4) || !s.number(lead, f.year) || !s.take('/') ||
            !s.number(3, f.day))
            return false;
        if (s.is('.')) {
            if (!s.fraction(f.day_fraction)) return false;
        } else if (s.take(' ')) {
            if (!scan_clock(s, f, true)) return false;
        }
    } else if (s.p + lead < s.end && s.p[lead] != '.') {  // DTG19
        f.short_year = lead == 2;
        if ((lead != 2 && lead != 4) || !s.number(lead, f.year) || s.end - s.p < 3) return false;
        for (int k = 0; k < 12 && !f.month; ++k)
            if (strncasecmp(s.p, month_names[k], 3) == 0) f.month = k + 1;
        s.p += 3;
        if (!f.month || !s.number(2, f.day) || !scan_clock(s, f, false)) return false;
    } else {  // DTG15 and its relatives, by the length of the digit run
        switch (lead) {
            case 5:
            case 7:
                f.short_year = lead == 5;
                if (!s.number(lead - 3, f.year) || !s.number(3, f.day) ||
                    !s.fraction(f.day_fraction))
                    return false;
                break;
            case 9:
            case 11:
            case 13:
                f.short_year = lead != 13;
                if (!s.number(lead == 13 ? 4 : 2, f.year) || !s.number(3, f.day) ||
                    !scan_clock(s, f, false))
                    return false;
                break;
            default:
                return false;
        }
    }
    return s.at_end();
}

// Days since 1950 of the scanned fields, when every one is in range.
bool dtg_time(fields& f, double& ds50) {
    if ((f.short_year && !full_year(f.year)) || f.year < 1 || f.year > 9999 || f.hh > 23 || f.mm > 59 || f.seconds >= 60.0) return false;
    int64_t day;
    if (f.month) {
        if (f.day < 1 || f.day > days_in_month(f.year, f.month)) return false;
        day = day_number(f.year, f.month, f.day);
    } else {
        if (f.day < 1 || f.day > (leap_year(f.year) ? 366 : 365)) return false;
        day = day_number(f.year, 1, 1) + f.day - 1;
    }
    ds50 = static_cast<double>(day) + f.day_fraction +
           (static_cast<double>(f.hh * 3600 + f.mm * 60) + f.seconds) / seconds_per_day;
    return true;
}

// ---- timing constants ----------------------------------------------------------

struct tcon {
    double ref, leap, tai_utc, ut1_utc, ut1_rate, polar_x, polar_y;
};

std::vector<tcon> records;  // by reference time, no two alike
bool file_loaded = false;

const tcon* in_force(double t) {
    if (std::isnan(t)) return nullptr;
    auto after = std::upper_bound(records.begin(), records.end(), t,
                                  [](double v, const tcon& r) { return v < r.ref; });
    return after == records.begin() ? nullptr : &*(after - 1);
}

// Adds records in one step, whatever their order: a record replaces one of
// the same reference time, in the table or added before it. The table changes
// only once the merged table is built (this may throw bad_alloc).
void add_records(std::vector<tcon> batch) {
    const auto by_time = [](const tcon& a, const tcon& b) { return a.ref < b.ref; };
    std::stable_sort(batch.begin(), batch.end(), by_time);
    std::vector<tcon> merged;
    merged.reserve(records.size() + batch.size());
    auto old = records.cbegin();
    for (size_t i = 0; i < batch.size(); ++i) {
        const tcon& r = batch[i];
        if (i + 1 < batch.size() && batch[i + 1].ref == r.ref) continue;  // replaced next
        for (; old != records.cend() && old->ref <= r.ref; ++old)
            if (old->ref < r.ref) merged.push_back(*old);
        merged.push_back(r);
    }
    merged.insert(merged.end(), old, records.cend());
    records.swap(merged);
}

int32_t add_record(const char* who, const tcon& r) {
    if (!std::isfinite(r.ref)) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "%s: the reference time must be finite", who);
        fail(msg);
        return 1;
    }
    add_records({r});
    return 0;
}

double tai_minus_utc(double utc) {
    const tcon* r = in_force(utc);
    return r ? r->tai_utc : 0.0;
}

double utc_to_tai(double utc) { return utc + tai_minus_utc(utc) / seconds_per_day; }

double tai_to_utc(double tai) {
    // TAI - UTC is a step function of UTC: two passes settle on the UTC
    // whose offset leads back to this TAI, on either side of a leap second.
    double utc = tai - tai_minus_utc(tai) / seconds_per_day;
    return tai - tai_minus_utc(utc) / seconds_per_day;
}

double utc_to_ut1(double utc) {
    const tcon* r = in_force(utc);
    if (!r) return utc;
    return utc + (r->ut1_utc + r->ut1_rate * 1e-3 * (utc - r->ref)) / seconds_per_day;
}

// ---- prediction control (6P) -----------------------------------------------------

struct six_p {
    int32_t start_fr_epoch, stop_fr_epoch;
    double start_time, stop_time, interval;
};

six_p settings{};

// The 6P card of the settings, in its columns while they fit the 512 bytes of
// Get6PCardLine (values near the largest double do not), else in exponent
// form, which the loader reads back as well: the card is never cut.
void six_p_line(const six_p& s, char (&out)[513]) {
    if (std::snprintf(out, sizeof out, "6P %2d %20.8f %2d %20.8f %16.6f", s.start_fr_epoch,
                      s.start_time, s.stop_fr_epoch, s.stop_time, s.interval) > 512)
        std::snprintf(out, sizeof out, "6P %2d %20.17g %2d %20.17g %16.17g", s.start_fr_epoch,
                      s.start_time, s.stop_fr_epoch, s.stop_time, s.interval);
}

// ---- files -------------------------------------------------------------------------

bool blank_or_comment(const char* line) {
    return line[std::strspn(line, " \t\r\n")] == '\0' || line[0] == '*';
}

constexpr size_t max_line = 1023;

int32_t load(const char* who, const char* file, bool take_6p) {
    standin::line_reader in(file, max_line);
    std::vector<tcon> found;
    six_p new_6p = settings;
    bool any = false, bad = false;
    std::string line;
    while (!bad && in.next(line)) {
        char extra;
        tcon r;
        six_p s;
        if (blank_or_comment(line.c_str())) {
            continue;
        } else if (line.starts_with("TCON")) {
            bad = std::sscanf(line.c_str() + 4, "%lf %lf %lf %lf %lf %lf %lf %c", &r.ref, &r.leap,
                              &r.tai_utc, &r.ut1_utc, &r.ut1_rate, &r.polar_x, &r.polar_y,
                              &extra) != 7 ||
                  !std::isfinite(r.ref);
            if (!bad) found.push_back(r);
        } else if (line.starts_with("6P")) {
            bad = std::sscanf(line.c_str() + 2, "%d %lf %d %lf %lf %c", &s.start_fr_epoch,
                              &s.start_time, &s.stop_fr_epoch, &s.stop_time, &s.interval,
                              &extra) != 5;
            if (!bad && take_6p) new_6p = s;
        } else {
            bad = true;
        }
        any = true;
    }
    if (in.failed()) return in.report(who);
    if (bad || !any) return in.error(who, " is not a valid timing-constant file");
    const bool records_read = !found.empty();
    add_records(std::move(found));
    file_loaded = file_loaded || records_read;
    settings = new_6p;
    return 0;
}

}  // namespace

STANDIN_INIT_AND_INFO(TimeFunc)

STANDIN_EXPORT int32_t TConLoadFile(const char* tconFile) try {
    STANDIN_RECORD(tconFile);
    return load(__func__, tconFile, false);
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT int32_t TimeFuncLoadFile(const char* tconFile) try {
    STANDIN_RECORD(tconFile);
    return load(__func__, tconFile, true);
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT int32_t IsTConFileLoaded() {
    STANDIN_RECORD();
    return file_loaded ? 1 : 0;
}

STANDIN_EXPORT int32_t TConSaveFile(const char* tConFile, int32_t saveMode, int32_t saveForm) try {
    STANDIN_RECORD(tConFile, saveMode, saveForm);
    if (saveForm != 0) return fail("TConSaveFile: only saveForm 0 (text) is supported"), 1;
    if (saveMode != 0 && saveMode != 1) return fail("TConSaveFile: saveMode must be 0 or 1"), 1;
    standin::file_saver out(__func__, tConFile, saveMode == 1);
    out.print("* TimeFunc timing constants\n* refDs50UTC leapDs50UTC "
              "taiMinusUTC ut1MinusUTC ut1Rate polarX polarY\n");
    for (auto r = records.begin(); r != records.end() && out.ok(); ++r)
        out.print("TCON %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", r->ref, r->leap,
                  r->tai_utc, r->ut1_utc, r->ut1_rate, r->polar_x, r->polar_y);
    return out.finish();
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT int32_t TConAddARec(double refDs50UTC, double leapDs50UTC, double taiMinusUTC,
                                   double ut1MinusUTC, double ut1Rate, double polarX,
                                   double polarY) try {
    STANDIN_RECORD(refDs50UTC, leapDs50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY);
    return add_record(
        __func__, {refDs50UTC, leapDs50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY});
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT int32_t TConAddOne(double refDs50UTC, double taiMinusUTC, double ut1MinusUTC,
                                  double ut1Rate, double polarX, double polarY) try {
    STANDIN_RECORD(refDs50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY);
    return add_record(__func__,
                      {refDs50UTC, 0.0, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY});
} STANDIN_CATCH(__func__, 1)

STANDIN_EXPORT void UTCToTConRec(double ds50UTC, double* taiMinusUTC, double* ut1MinusUTC,
                                 double* ut1Rate, double* polarX, double* polarY) {
    STANDIN_RECORD(ds50UTC, taiMinusUTC, ut1MinusUTC, ut1Rate, polarX, polarY);
    const tcon none{};
    const tcon* r = in_force(ds50UTC);
    if (!r) r = &none;
    *taiMinusUTC = r->tai_utc;
    *ut1MinusUTC = r->ut1_utc;
    *ut1Rate = r->ut1_rate;
    *polarX = r->polar_x;
    *polarY = r->polar_y;
}

STANDIN_EXPORT int32_t TConRemoveAll() {
    STANDIN_RECORD();
    records.clear();
    file_loaded = false;
    return 0;
}

STANDIN_EXPORT void UTCToDTG20(double ds50UTC, vorn::chars<20> dtg20) {
    STANDIN_RECORD(ds50UTC, dtg20);
    write_dtg(dtg::d20, ds50UTC, dtg20, "UTCToDTG20");
}

STANDIN_EXPORT void UTCToDTG19(double ds50UTC, vorn::chars<19> dtg19) {
    STANDIN_RECORD(ds50UTC, dtg19);
    write_dtg(dtg::d19, ds50UTC, dtg19, "UTCToDTG19");
}

STANDIN_EXPORT void UTCToDTG17(double ds50UTC, vorn::chars<17> dtg17) {
    STANDIN_RECORD(ds50UTC, dtg17);
    write_dtg(dtg::d17, ds50UTC, dtg17, "UTCToDTG17");
}

STANDIN_EXPORT void UTCToDTG15(double ds50UTC, vorn::chars<15> dtg15) {
    STANDIN_RECORD(ds50UTC, dtg15);
    write_dtg(dtg::d15, ds50UTC, dtg15, "UTCToDTG15");
}

STANDIN_EXPORT double DTGToUTC(const char* dtg) {
    STANDIN_RECORD(dtg);
    char text[21];  // the field is 20 characters wide
    standin::get_text(text, dtg);
    scanner s{text, text + std::strlen(text)};
    while (s.p < s.end && s.p[0] == ' ') ++s.p;
    while (s.end > s.p && s.end[-1] == ' ') --s.end;
    fields f;
    double ds50;
    if (scan_dtg(s, f) && dtg_time(f, ds50)) return ds50;
    fail("DTGToUTC: not a valid date-time group");
    return 0.0;
}

STANDIN_EXPORT double UTCToTAI(double ds50UTC) {
    STANDIN_RECORD(ds50UTC);
    return utc_to_tai(ds50UTC);
}

STANDIN_EXPORT double UTCToUT1(double ds50UTC) {
    STANDIN_RECORD(ds50UTC);
    return utc_to_ut1(ds50UTC);
}

STANDIN_EXPORT double UTCToET(double ds50UTC) {
    STANDIN_RECORD(ds50UTC);
    return utc_to_tai(ds50UTC) + et_minus_tai / seconds_per_day;
}

STANDIN_EXPORT double TAIToUTC(double ds50TAI) {
    STANDIN_RECORD(ds50TAI);
    return tai_to_utc(ds50TAI);
}

STANDIN_EXPORT double TAIToUT1(double ds50TAI) {
    STANDIN_RECORD(ds50TAI);
    return utc_to_ut1(tai_to_utc(ds50TAI));
}

STANDIN_EXPORT double YrDaysToUTC(int32_t year, double dayOfYear) {
    STANDIN_RECORD(year, dayOfYear);
    int64_t y = year;
    if (!full_year(y)) return fail("YrDaysToUTC: year out of range"), 0.0;
    return static_cast<double>(day_number(y, 1, 1) - 1) + dayOfYear;
}

STANDIN_EXPORT void UTCToYrDays(double ds50UTC, int32_t* year, double* dayOfYear) {
    STANDIN_RECORD(ds50UTC, year, dayOfYear);
    *year = 0;
    *dayOfYear = 0.0;
    if (!(ds50UTC >= static_cast<double>(first_day) && ds50UTC < static_cast<double>(end_day)))
        return fail("UTCToYrDays: time out of range");
    const int y = civil(static_cast<int64_t>(std::floor(ds50UTC))).y;
    *year = y;
    *dayOfYear = ds50UTC - static_cast<double>(day_number(y, 1, 1) - 1);
}

STANDIN_EXPORT double TimeComps1ToUTC(int32_t year, int32_t dayOfYear, int32_t hh, int32_t mm,
                                      double sss) {
    STANDIN_RECORD(year, dayOfYear, hh, mm, sss);
    int64_t y = year;
    if (!full_year(y)) return fail("TimeComps1ToUTC: year out of range"), 0.0;
    return static_cast<double>(day_number(y, 1, 1) - 1) + dayOfYear +
           (hh * 3600.0 + mm * 60.0 + sss) / seconds_per_day;
}

STANDIN_EXPORT void UTCToTimeComps1(double ds50UTC, int32_t* year, int32_t* dayOfYear,
                                    int32_t* hh, int32_t* mm, double* sss) {
    STANDIN_RECORD(ds50UTC, year, dayOfYear, hh, mm, sss);
    parts p{};
    if (!time_parts(ds50UTC, 1000000, p)) fail("UTCToTimeComps1: time out of range");
    *year = p.cal.y;
    *dayOfYear = p.doy;
    *hh = p.hh;
    *mm = p.mm;
    *sss = static_cast<double>(p.sub) / 1e6;
}

STANDIN_EXPORT double TimeComps2ToUTC(int32_t year, int32_t mon, int32_t dayOfMonth, int32_t hh,
                                      int32_t mm, double sss) {
    STANDIN_RECORD(year, mon, dayOfMonth, hh, mm, sss);
    int64_t y = year;
    if (!full_year(y)) return fail("TimeComps2ToUTC: year out of range"), 0.0;
    if (mon < 1 || mon > 12) return fail("TimeComps2ToUTC: month out of range"), 0.0;
    return static_cast<double>(day_number(y, mon, 1) - 1) + dayOfMonth +
           (hh * 3600.0 + mm * 60.0 + sss) / seconds_per_day;
}

STANDIN_EXPORT void UTCToTimeComps2(double ds50UTC, int32_t* year, int32_t* month,
                                    int32_t* dayOfMonth, int32_t* hh, int32_t* mm, double* sss) {
    STANDIN_RECORD(ds50UTC, year, month, dayOfMonth, hh, mm, sss);
    parts p{};
    if (!time_parts(ds50UTC, 1000000, p)) fail("UTCToTimeComps2: time out of range");
    *year = p.cal.y;
    *month = p.cal.m;
    *dayOfMonth = p.cal.d;
    *hh = p.hh;
    *mm = p.mm;
    *sss = static_cast<double>(p.sub) / 1e6;
}

namespace {

double greenwich(const standin::fk::model& m, double ds50UT1) {
    using namespace standin::fk;
    const double c1 = m.constants[C1], c1dot = m.constants[C1DOT];
    const double ds70 = ds50UT1 - 7305.0;
    const double days = std::floor(ds70);
    double theta = m.constants[THGR70] + c1 * days + (c1 + two_pi) * (ds70 - days) +
                   c1dot * days * days;
    theta = std::fmod(theta, two_pi);
    return theta < 0.0 ? theta + two_pi : theta;
}

}  // namespace

STANDIN_EXPORT double ThetaGrnwch(double ds50UT1, int64_t envFk) {
    STANDIN_RECORD(ds50UT1, envFk);
    const standin::fk::model* m = standin::fk::from_handle(envFk);
    if (!m) return fail("ThetaGrnwch: not an FK handle of EnvConst"), 0.0;
    return greenwich(*m, ds50UT1);
}

STANDIN_EXPORT double ThetaGrnwchFK4(double ds50UT1) {
    STANDIN_RECORD(ds50UT1);
    return greenwich(*standin::fk::find(4), ds50UT1);
}

STANDIN_EXPORT double ThetaGrnwchFK5(double ds50UT1) {
    STANDIN_RECORD(ds50UT1);
    return greenwich(*standin::fk::find(5), ds50UT1);
}

STANDIN_EXPORT void TimeConvFrTo(int32_t funcIdx, double* frArr, double* toArr) {
    STANDIN_RECORD(funcIdx, frArr, toArr);
    // Reserved for a future conversion; the arrays' sizes are not defined,
    // so nothing is read or written.
    standin::unsupported("TimeConvFrTo");
}

STANDIN_EXPORT void Get6P(int32_t* startFrEpoch, int32_t* stopFrEpoch, double* startTime,
                          double* stopTime, double* interval) {
    STANDIN_RECORD(startFrEpoch, stopFrEpoch, startTime, stopTime, interval);
    *startFrEpoch = settings.start_fr_epoch;
    *stopFrEpoch = settings.stop_fr_epoch;
    *startTime = settings.start_time;
    *stopTime = settings.stop_time;
    *interval = settings.interval;
}

STANDIN_EXPORT void Set6P(int32_t startFrEpoch, int32_t stopFrEpoch, double startTime,
                          double stopTime, double interval) {
    STANDIN_RECORD(startFrEpoch, stopFrEpoch, startTime, stopTime, interval);
    settings = {startFrEpoch, stopFrEpoch, startTime, stopTime, interval};
}

STANDIN_EXPORT void Get6PCardLine(vorn::chars<512> card6PLine) {
    STANDIN_RECORD(card6PLine);
    char line[513];
    six_p_line(settings, line);
    standin::put_text(card6PLine, line);
}

#include "vorn/wrappers/exports/TimeFunc.def"
VORN_EXPORTS_TimeFunc(STANDIN_CHECK_EXPORT, _)
