"""Cost of the time-function service's conversions per call, against pyerfa
making the same conversion for one scalar time.

  UTCToTAI(ds50UTC)                  vs erfa.utctai(jd1, jd2)
  UTCToDTG20(ds50UTC)                vs erfa.d2dtf("UTC", 3, jd1, jd2)
  TimeComps2ToUTC(y, m, d, h, m, s)  vs erfa.dtf2d("UTC", y, m, d, h, m, s)

Both sides are called from Python with scalars, as a program converting one
time at a time does. The service loads the published TAI - UTC table as
timing-constant records, so UTCToTAI looks a record up as erfa does.

Ratios are ours / peer: lower is faster for us.
"""
import _ctimer
import _report
import erfa

import vorn.standin
from vorn.services.services import Services
from vorn.services.time_func_service import TimeFuncService

JD_DS50 = 2433281.5  # Julian date of 1950 January 0.0


def load_leap_seconds(tf):
    previous = None
    for y in range(1972, 2026):
        for m in (1, 7):
            dat = erfa.dat(y, m, 1, 0.0)
            if dat != previous:
                jd1, jd2 = erfa.dtf2d("UTC", y, m, 1, 0, 0, 0.0)
                tf.TConAddOne(jd1 - JD_DS50 + jd2, float(dat), 0.0, 0.0, 0.0, 0.0)
                previous = dat


def main():
    Services().initialize(vorn.standin.FOLDER)
    try:
        tf = TimeFuncService()
        load_leap_seconds(tf)
        t = 25567.123456789  # 2019-12-31 02:57:46.666
        jd1, jd2 = JD_DS50 + 25567.0, 0.123456789
        utctai, d2dtf, dtf2d = erfa.utctai, erfa.d2dtf, erfa.dtf2d
        to_tai, to_dtg20, from_comps = tf.UTCToTAI, tf.UTCToDTG20, tf.TimeComps2ToUTC

        tai = utctai(jd1, jd2)
        assert abs(to_tai(t) - (tai[0] - JD_DS50 + tai[1])) < 1e-10
        assert to_dtg20(t) == "2019/365 0257 46.667"
        d1, d2 = dtf2d("UTC", 2019, 12, 31, 2, 57, 46.666)
        assert abs(from_comps(2019, 12, 31, 2, 57, 46.666) - ((d1 - JD_DS50) + d2)) < 1e-10

        rows = [
            ("UTCToTAI", lambda: to_tai(t), lambda: utctai(jd1, jd2)),
            ("UTCToDTG20", lambda: to_dtg20(t), lambda: d2dtf("UTC", 3, jd1, jd2)),
            ("TimeComps2ToUTC", lambda: from_comps(2019, 12, 31, 2, 57, 46.666),
             lambda: dtf2d("UTC", 2019, 12, 31, 2, 57, 46.666)),
        ]
        _report.table([(name, _ctimer.best(ours, number=100_000), "erfa",
                        _ctimer.best(peer, number=100_000)) for name, ours, peer in rows])
    finally:
        Services().deinitialize()


if __name__ == "__main__":
    main()
