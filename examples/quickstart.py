"""A short tour of vorn, top to bottom: point the registry at the native
libraries, convert a time between its forms and scales, load observations and
read them back, look at a satellite from a site, plan a transfer, shut down.

Run it as it is on the package's stand-in libraries, or give Services() the
folder of your own native libraries."""
import math

import vorn.standin
from vexlib.vector3 import Vector3
from vorn.astro.convert import Convert
from vorn.astro.maneuver import plan_lambert
from vorn.data.llh import LLH
from vorn.data.obs import ObType2
from vorn.services.env_const_service import EnvConstService
from vorn.services.obs_service import ObsService
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services
from vorn.services.time_func_service import TimeFuncService

LIBRARIES = vorn.standin.FOLDER  # or the folder of your native libraries

# The leap second at the start of 2017 (IERS Bulletin C 52: TAI - UTC = 37 s
# from 2017 January 1, 0h UTC) and the earth orientation of that day (IERS
# EOP 20 C04): UT1 - UTC in s, its rate (minus the length-of-day excess) in
# ms/day, polar motion x, y in arcsec.
LEAP_YEAR, LEAP_MONTH, LEAP_DAY = 2017, 1, 1
TAI_MINUS_UTC = 37.0
UT1_MINUS_UTC, UT1_RATE, POLAR_X, POLAR_Y = 0.5912870, -0.9962, 0.080549, 0.263128

# The time of the tour, UTC: year, month, day, hour, minute, seconds.
WHEN = (2017, 1, 1, 18, 30, 0.0)

# A sensor site (geodetic latitude and longitude in degrees, height in km) and
# the inertial position of a satellite it sees at that time, km.
SENSOR, SITE = 211, LLH(30.0, 35.0, 0.5)
SATELLITE, SAT_ECI = 90001, Vector3(5000.0, 10000.0, 2100.0)


def show(label, value, unit=""):
    print(f"  {label:<36}  {value} {unit}".rstrip())


def main():
    Services().initialize(LIBRARIES)
    try:
        print("native libraries:", LIBRARIES)
        time = TimeFuncService()  # loads TimeFunc.dll (and DllMain.dll first)
        print("Time")
        utc = time.TimeComps2ToUTC(*WHEN)
        show("calendar time (UTC)", "{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:06.3f}".format(*WHEN))
        show("days since 1950 (UTC)", f"{utc:.9f}")
        show("date-time group DTG20", time.UTCToDTG20(utc))
        show("date-time group DTG19", time.UTCToDTG19(utc))
        show("DTG20 read back (days since 1950)", f"{time.DTGToUTC(time.UTCToDTG20(utc)):.9f}")
        # A native call that fails returns the library's failure value (here 0.0)
        # and the library records why; the root-library service hands it out.
        show("month 13 gives", time.TimeComps2ToUTC(2017, 13, 1, 18, 30, 0.0))
        show("the library's last error", DllMainService().GetLastErrMsg())

        # A timing-constant record from the day of the leap second on: TAI - UTC
        # and UT1 - UTC apply to every later time until the next record.
        leap = time.TimeComps2ToUTC(LEAP_YEAR, LEAP_MONTH, LEAP_DAY, 0, 0, 0.0)
        time.TConAddARec(leap, leap, TAI_MINUS_UTC, UT1_MINUS_UTC, UT1_RATE, POLAR_X, POLAR_Y)
        show("leap second loaded from", time.UTCToDTG20(leap))
        tai, ut1 = time.UTCToTAI(utc), time.UTCToUT1(utc)
        show("TAI - UTC", f"{(tai - utc) * 86400:.3f}", "s")
        show("TAI", time.UTCToDTG20(tai))
        show("UT1 - UTC", f"{(ut1 - utc) * 86400:.4f}", "s")
        show("UT1", time.UTCToDTG20(ut1))
        # The Greenwich angle with the FK model the environment constants select.
        theta_g = time.ThetaGrnwch(ut1, EnvConstService().EnvGetFkPtr())
        show("Greenwich angle at UT1", f"{math.degrees(theta_g):.6f}", "deg")

        print("Observations")
        sightings = ObsService()  # loads Obs.dll and the libraries it needs
        # Three elevation, azimuth and range reports of the satellite, 30 s apart,
        # start, middle and end of a track (track position 3, 4, 5). The fields:
        # security class "U", satellite, sensor, time, track position, ASTAT,
        # site tag, tag number, then elevation and azimuth (deg), range (km).
        reports = [(utc, 3, 45.8889, 153.7600, 5892.749),
                   (utc + 30 / 86400, 4, 47.4213, 151.9827, 5815.102),
                   (utc + 60 / 86400, 5, 48.9518, 150.0632, 5741.884)]
        for t, track, el, az, rng in reports:
            key = sightings.ObsAddFrFields(
                ObType2(ord("U"), SATELLITE, SENSOR, t, track, 0, SATELLITE, 0, el, az, rng))
            if key.has_errors:  # the library refused it; the key says why
                raise RuntimeError(f"observation refused: {key.errors[0].message}")
        show("observations loaded", sightings.ObsGetCount())
        keys = sightings.ObsGetLoaded(-8).sighting_tags  # in the order they were read
        for key in keys:
            show("observation key", key.key)
        ob = sightings.ObsGetAllFields(keys[1])
        show("second one read back as", type(ob).__name__)
        show("satellite, sensor", f"{ob.sat_number}, {ob.sen_number}")
        show("time (UTC)", time.UTCToDTG20(ob.time_utc))
        show("elevation, azimuth", f"{ob.el:.4f}, {ob.az:.4f}", "deg")
        show("range", f"{ob.rng:.3f}", "km")

        print("Site and look angles")
        efg = Convert.llh_to_efg(SITE)
        show("site latitude, longitude, height", f"{SITE.latitude}, {SITE.longitude} deg, "
             f"{SITE.height} km")
        show("site earth-fixed x, y, z", f"{efg.x:.6f}, {efg.y:.6f}, {efg.z:.6f}", "km")
        back = Convert.efg_to_llh(efg)
        show("and back to latitude, longitude", f"{back.latitude:.9f}, {back.longitude:.9f}", "deg")
        show("satellite inertial x, y, z", f"{SAT_ECI.x}, {SAT_ECI.y}, {SAT_ECI.z}", "km")
        az, el, rng = Convert.eci_llh_to_az_el_rng(SAT_ECI, SITE, theta_g)
        show("azimuth from the site", f"{math.degrees(az):.6f}", "deg")
        show("elevation from the site", f"{math.degrees(el):.6f}", "deg")
        show("range from the site", f"{rng:.6f}", "km")

        print("Transfer")
        # From the satellite's position and velocity now to a position an hour
        # later, arriving with the velocity of the orbit wanted there (km, km/s).
        v_now = Vector3(-6.0, 2.0, 3.0)
        r_end, v_end, flight = Vector3(-14600.0, 2500.0, 7000.0), Vector3(-3.0, -4.0, -0.5), 3600.0
        show("start position x, y, z", f"{SAT_ECI.x}, {SAT_ECI.y}, {SAT_ECI.z}", "km")
        show("start velocity x, y, z", f"{v_now.x}, {v_now.y}, {v_now.z}", "km/s")
        show("end position x, y, z", f"{r_end.x}, {r_end.y}, {r_end.z}", "km")
        show("end velocity x, y, z", f"{v_end.x}, {v_end.y}, {v_end.z}", "km/s")
        show("time of flight", flight, "s")
        # Burn times are in the unit of the start time given: seconds since 1950.
        plan = plan_lambert(SAT_ECI, v_now, utc * 86400, r_end, v_end, flight)
        show("Lambert solutions", len(plan.burns))
        first, second = plan.burns[0]  # the direct transfer, no full revolution
        for name, burn in (("first burn", first), ("second burn", second)):
            dv = burn.delta_v
            show(f"{name} at", time.UTCToDTG20(burn.time / 86400))
            show(f"{name} delta-v x, y, z", f"{dv.x:.6f}, {dv.y:.6f}, {dv.z:.6f}", "km/s")
            show(f"{name} delta-v", f"{dv.magnitude() * 1000:.1f}", "m/s")
    finally:
        Services().deinitialize()  # every service, last registered first
    print("all services shut down")


if __name__ == "__main__":
    main()
