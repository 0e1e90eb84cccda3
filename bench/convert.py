"""Coordinate conversions per scalar call against pymap3d and pyerfa, and a
loop over 10^5 targets through one precomputed inertial-to-SEZ matrix.
Run: python bench/convert.py

Each line gives our time, the peer's and the ratio ours / peer (lower is
faster for us). The peer is the nearest function the package offers; where
it does less than ours (for example a difference precomputed for
`erfa.c2s`), that is said beside it. Units differ (we work in km, the peers
in m) but not the work."""
import functools
import math

import _ctimer
import _report
import erfa
import numpy as np
import pymap3d
import pymap3d.latitude
import pymap3d.rcurve

import vorn.astro.convert as cv
from vexlib.vector3 import Vector3
from vorn.data.llh import LLH

LAT, LON, H = 38.8, 255.5, 1.9
THETA = 1.2
site = LLH(LAT, LON, H)
g = LLH(45.0, 30.0, 400.0)
efg = cv._llh_to_efg(g)
eci = cv._efg_to_eci(efg, THETA)
site_eci = cv._efg_to_eci(cv._llh_to_efg(site), THETA)
mat = cv._create_eci_sez_matrix_from_llh(site, THETA)
sez = Vector3(-300.0, 400.0, 500.0)
xyz_m = np.array([efg.x, efg.y, efg.z]) * 1000.0
x_m, y_m, z_m = (float(c) for c in xyz_m)
diff = np.array([eci.x - site_eci.x, eci.y - site_eci.y, eci.z - site_eci.z])
lat_r, lon_r, h_m = math.radians(45.0), math.radians(30.0), 400e3
identity = erfa.ir()

# conversion: (ours, [(peer name, peer statement, note)])
CASES = {
    "_get_earth_radiusn_from_sin_latitude": (
        "cv._get_earth_radiusn_from_sin_latitude(0.5)",
        [("pymap3d.rcurve.transverse", "pymap3d.rcurve.transverse(30.0)", "")]),
    "_get_earth_radius_from_latitude": (
        "cv._get_earth_radius_from_latitude(30.0)",
        [("pymap3d.rcurve.geocentric_radius", "pymap3d.rcurve.geocentric_radius(30.0)", "")]),
    "_geocentric_to_geodetic": (
        "cv._geocentric_to_geodetic(30.0, 400.0)",
        [("pymap3d.latitude.geoc2geod", "pymap3d.latitude.geoc2geod(30.0, 6771e3)", "")]),
    "_llh_to_efg": (
        "cv._llh_to_efg(g)",
        [("pymap3d.geodetic2ecef", "pymap3d.geodetic2ecef(45.0, 30.0, 400e3)", ""),
         ("erfa.gd2gc", "erfa.gd2gc(1, lon_r, lat_r, h_m)", "")]),
    "_efg_to_llh": (
        "cv._efg_to_llh(efg)",
        [("pymap3d.ecef2geodetic", "pymap3d.ecef2geodetic(x_m, y_m, z_m)", ""),
         ("erfa.gc2gd", "erfa.gc2gd(1, xyz_m)", "")]),
    "_eci_to_efg": (
        "cv._eci_to_efg(eci, THETA)",
        [("erfa.rz + erfa.rxp", "erfa.rxp(erfa.rz(-THETA, identity), diff)", "")]),
    "_efg_to_eci": (
        "cv._efg_to_eci(efg, THETA)",
        [("erfa.rz + erfa.rxp", "erfa.rxp(erfa.rz(THETA, identity), diff)", "")]),
    "_ra_dec_to_az_el": (
        "cv._ra_dec_to_az_el(1.0, 0.3, site, THETA)",
        [("erfa.hd2ae", "erfa.hd2ae(0.2, 0.3, 0.67)", "hour angle given")]),
    "_eci_to_ra_dec": (
        "cv._eci_to_ra_dec(eci, site, THETA)",
        [("erfa.c2s", "erfa.c2s(diff)", "site offset precomputed")]),
    "_az_el_to_ra_dec": (
        "cv._az_el_to_ra_dec(1.0, 0.3, site, THETA)",
        [("erfa.ae2hd", "erfa.ae2hd(1.0, 0.3, 0.67)", "hour angle returned")]),
    "_az_el_rng_to_sez": (
        "cv._az_el_rng_to_sez(1.0, 0.3, 900.0)",
        [("pymap3d.aer2enu", "pymap3d.aer2enu(57.0, 17.0, 900e3)", ""),
         ("erfa.s2p", "erfa.s2p(1.0, 0.3, 900.0)", "")]),
    "_sez_to_az_el_rng": (
        "cv._sez_to_az_el_rng(sez)",
        [("pymap3d.enu2aer", "pymap3d.enu2aer(400e3, 300e3, 500e3)", ""),
         ("erfa.p2s", "erfa.p2s(diff)", "")]),
    "_az_el_rng_to_eci": (
        "cv._az_el_rng_to_eci(1.0, 0.3, 900.0, site, THETA)",
        [("pymap3d.aer2ecef", "pymap3d.aer2ecef(57.0, 17.0, 900e3, LAT, LON, H * 1e3)",
          "earth-fixed")]),
    "_sez_to_eci": (
        "cv._sez_to_eci(sez, site, THETA)",
        [("pymap3d.enu2ecef", "pymap3d.enu2ecef(400e3, 300e3, 500e3, LAT, LON, H * 1e3)",
          "earth-fixed")]),
    "_create_eci_sez_matrix_from_llh": (
        "cv._create_eci_sez_matrix_from_llh(site, THETA)",
        [("erfa.ir + rz + ry", "erfa.ry(-0.9, erfa.rz(-5.7, erfa.ir()))", "")]),
    "_eci_matrix_eci_to_az_el_rng": (
        "cv._eci_matrix_eci_to_az_el_rng(eci, mat, site_eci, THETA)",
        [("pymap3d.ecef2aer", "pymap3d.ecef2aer(x_m, y_m, z_m, LAT, LON, H * 1e3)", "")]),
    "_eci_llh_eci_to_az_el_rng": (
        "cv._eci_llh_eci_to_az_el_rng(eci, site, site_eci, THETA)",
        [("pymap3d.ecef2aer", "pymap3d.ecef2aer(x_m, y_m, z_m, LAT, LON, H * 1e3)", "")]),
    "_eci_llh_to_az_el_rng": (
        "cv._eci_llh_to_az_el_rng(eci, site, THETA)",
        [("pymap3d.ecef2aer", "pymap3d.ecef2aer(x_m, y_m, z_m, LAT, LON, H * 1e3)", "")]),
}


def loop_over_targets(n=100_000):
    rng = np.random.default_rng(1)
    efgs = rng.uniform(-30000.0, 30000.0, (n, 3))
    targets = [cv._efg_to_eci(Vector3(*p), THETA) for p in efgs]
    f = cv._eci_matrix_eci_to_az_el_rng
    meters = efgs * 1000.0
    lists = [tuple(map(float, p)) for p in meters]
    X, Y, Z = meters.T.copy()
    e2a = pymap3d.ecef2aer

    def ours():
        for t in targets:
            f(t, mat, site_eci, THETA)

    def peer_scalar():
        for x, y, z in lists:
            e2a(x, y, z, LAT, LON, H * 1e3)

    def peer_array():
        e2a(X, Y, Z, LAT, LON, H * 1e3)

    o = _ctimer.best(ours, number=1, repeat=5) / 1e9
    return [("pymap3d.ecef2aer, one call per target", o,
             _ctimer.best(peer_scalar, number=1, repeat=2) / 1e9),
            ("pymap3d.ecef2aer, one call on arrays", o,
             _ctimer.best(peer_array, number=1, repeat=5) / 1e9)]


def main():
    best_ns = functools.partial(_ctimer.best, number=None, repeat=5, globals=globals())
    rows = []
    for name, (ours, peers) in CASES.items():
        o = best_ns(ours)
        for peer, stmt, note in peers:
            rows.append((name, o, peer, best_ns(stmt), note))
    _report.table(rows, heading=f"per scalar call; {_report.HEADING}")
    _report.table([("ours", o, peer, p) for peer, o, p in loop_over_targets()], unit="s",
                  heading="10^5 targets through one precomputed matrix "
                          f"(_eci_matrix_eci_to_az_el_rng); {_report.HEADING}")


if __name__ == "__main__":
    main()
