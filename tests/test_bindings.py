"""The binding classes of the native libraries, driven by their export tables:
layout and lifecycle, and the per-export slots."""
import _ctypes
import contextlib
import copy
import ctypes
import fnmatch
import importlib
import os
import pickle
import shutil
import struct
import subprocess
import sys
import types
from unittest import mock

import pytest

import support
import vorn.standin
from support import HEAD, PTR

BINDINGS = support.BINDINGS  # library: (module, class)
each_library = pytest.mark.parametrize("library", list(BINDINGS))

# The published export tables, transcribed independently of the .def files
# that drive binding and stand-in alike: a wrong class there would pass every
# stand-in test and still misplace an argument in a vendor library.
# q int64/pointer, i int32, c char, d double.
PUBLISHED = {
    "DllMain": "DllMainInit: DllMainGetInfo:q OpenLogFile:q CloseLogFile: LogMessage:q"
               " GetLastErrMsg:q GetLastInfoMsg:q",
    "EnvConst": "EnvInit:q EnvGetInfo:q EnvLoadFile:q EnvSaveFile:qii EnvGetFkIdx: EnvSetFkIdx:i"
                " EnvGetGeoIdx: EnvSetGeoIdx:i EnvGetGeoStr:q EnvSetGeoStr:q EnvGetGeoConst:i"
                " EnvGetFkConst:i EnvGetFkPtr:",
    "Sgp4Prop": "Sgp4Init:q Sgp4GetInfo:q Sgp4InitSat:q Sgp4GetSatPtr:q Sgp4RemoveSat:q"
                " Sgp4RemoveAllSats: Sgp4PropMse:qdqqqq Sgp4PropMseQuick:qqdqq"
                " Sgp4PropDs50UTC:qdqqqq Sgp4PropDs50UtcLLH:qdq Sgp4PropDs50UtcPos:qdq"
                " Sgp4GetPropOut:qiq Sgp4PosVelToKep:idqqqqq Sgp4ReepochTLE:qdqq",
    "Sensor": "SensorInit:q SensorGetInfo:q SensorLoadFile:q SensorLoadCard:q SensorSaveFile:qii"
              " SensorRemove:i SensorRemoveAll: SensorGetCount: SensorGetLoaded:iq"
              " SensorGetLocAll:iqqqqqq SensorSetLocAll:iddqqic SensorGetLocField:iiq"
              " SensorSetLocField:iiq SensorGet1L:i" + "q" * 16 + " SensorSet1L:iccidcdddddiiidid"
              " SensorGet2L:i" + "q" * 11 + " SensorSet2L:icddddiddddd SensorGetLimField:iiq"
              " SensorSetLimField:iiq SensorGetLines:iqqq SensorGetOrbSatKey:iq"
              " SensorSetOrbSatKey:iq",
    "SatState": "SatStateInit:q SatStateGetInfo:q SatStateLoadFile:qi SatStateSaveFile:qiii"
                " SatStateRemoveSat:q SatStateRemoveSatAll:q SatStateRemoveAllSats: SatStateReset:"
                " SatStateGetCount: SatStateGetLoaded:iq SatStateNumToKey:i"
                " SatStateGetSatDataAll:" + "q" * 20 + " SatStateGetSatDataField:qiq"
                " SatStateInitSat:q SatStateMse:qdqqqqq SatStateDs50UTC:qdqqqqq"
                " SatStateGetPropOut:qiq SatStateEphCom:qqdiq SatStateHasCovMtx:q"
                " SatStateGetCovUVW:qdq SatStateGenEphFile:qdddqi",
    "Aof": "AofInit:q AofGetInfo:q AofLoadFile:q AofLoadFileAll:q AofLoadCard:q"
           " AofGetDataFrInputFiles:qqqqqqq AofReset: AofBasic:qqqqqq AofComplex:qqqiqqq"
           " AofGetLook:dqqq AofGetView:dqqq AofGetDarknessLevel:dq",
    "Lamod": "LamodInit:q LamodGetInfo:q LamodLoadFile:q LamodLoadCard:q LamodSaveFile:qii"
             " LamodGetNumOfSensSats:qq LamodGetSenNums:q LamodGetSatNums:q LamodGet1pCard:q"
             " LamodGet1pAll:" + "q" * 11 + " LamodSet1pAll:idddiiiicid LamodGet1pField:iq"
             " LamodSet1pField:iq LamodGet3pAll:qq LamodSet3pAll:iq LamodGetObsFileName:q"
             " LamodSetObsFileName:q LamodSenSatVisible:iq LamodInitSenSat:iq"
             " LamodGetSenSatDataAll:qqqqqqq LamodGetSenSatDataField:qiq LamodGetNumPasses:q"
             " LamodGetRiseCulmSetTimes:qq LamodComputeLookAngle:qdqqqq"
             " LamodGetOrbSenViewdata:qqqqqqq LamodGetViewDataField:qiq"
             " LamodCompRaDec:qqqqqqqqq LamodGenObs:qicqqq LamodRemoveSenSat:q"
             " LamodRemoveAllSenSats: LamodReset:",
    "AstroFunc": "AstroFuncInit:q AstroFuncGetInfo:q",
    "SpProp": "SpPropInit:q SpPropGetInfo:q",
    "ExtEphem": "ExtEphemInit:q ExtEphemGetInfo:q",
    "Vcm": "VcmInit:q VcmGetInfo:q",
    "ObsOps": "ObsOpsInit:q ObsOpsGetInfo:q",
    "SpVec": "SpVecInit:q SpVecGetInfo:q",
    "BatchDC": "BatchDCInit:q BatchDCGetInfo:q",
    "Tle": "TleInit:q TleGetInfo:q",
    "Obs": "ObsInit:q ObsGetInfo:q ObsSetTTYYear:i ObsLoadFile:q ObsSaveFile:qii ObsRemove:q"
           " ObsRemoveAll: ObsGetCount: ObsGetLoaded:iq ObsLoadCard:q ObsAddFrB3Card:q"
           " ObsAddFrFields:ciiddddddddciiiiqqq ObsGetAllFields:" + "q" * 20 +
           " ObsUpdateFrFields:qcdddddddciiiiqqq ObsGetField:qiq ObsSetField:qiq ObsGetB3Card:qq"
           " ObsGetTTYCard:qqq ObsFieldsToB3Card:ciiddddddddciiiiqq"
           " ObsFieldsToTTYCard:ciiddddddddcqqq ObsFieldsToObsKey:iid ObsB3Parse:" + "q" * 18 +
           " ObsLoadFileGID:qi ObsSaveFileGID:qiii ObsRemoveGID:i ObsGetCountGID:i"
           " ObsGetLoadedGID:iiq ObsTypeCToI:c ObsTypeIToC:i",
    "Rotas": "RotasInit:q RotasGetInfo:q RotasLoadFile:q RotasLoadCard:q RotasSaveFile:qii"
             " RotasGetPCard:q RotasGetPAll:" + "q" * 16 + " RotasSetPAll:qddddiiiiiiiiiiq"
             " RotasGetPField:iq RotasSetPField:iq RotasGetAssocMultipliers:q"
             " RotasSetAssocMultipliers:q RotasHasASTAT:qq RotasComputeObsResiduals:qqqqq"
             " RotasComputeTrackResiduals:qiiqqqqqq RotasGetRetagObsFile:q RotasSetRetagObsFile:q",
    "TimeFunc": "TimeFuncInit:q TimeFuncGetInfo:q TConLoadFile:q TimeFuncLoadFile:q"
                " IsTConFileLoaded: TConSaveFile:qii TConAddARec:ddddddd TConAddOne:dddddd"
                " UTCToTConRec:dqqqqq TConRemoveAll: UTCToDTG20:dq UTCToDTG19:dq UTCToDTG17:dq"
                " UTCToDTG15:dq DTGToUTC:q UTCToTAI:d UTCToUT1:d UTCToET:d TAIToUTC:d"
                " TAIToUT1:d YrDaysToUTC:id UTCToYrDays:dqq TimeComps1ToUTC:iiiid"
                " UTCToTimeComps1:dqqqqq TimeComps2ToUTC:iiiiid UTCToTimeComps2:dqqqqqq"
                " ThetaGrnwch:dq ThetaGrnwchFK4:d ThetaGrnwchFK5:d TimeConvFrTo:iqq"
                " Get6P:qqqqq Set6P:iiddd Get6PCardLine:q",
}

# The results of the exports that services bind, as the services document
# them (every one that returns a number: test_every_bound_result_is_published).
PUBLISHED_RESULTS = {
    "DllMainInit": "q", "EnvInit": "i", "EnvLoadFile": "i", "EnvSaveFile": "i",
    "EnvGetFkIdx": "i", "EnvGetGeoIdx": "i", "EnvGetGeoConst": "d", "EnvGetFkConst": "d",
    "EnvGetFkPtr": "q", "ObsInit": "i", "ObsAddFrB3Card": "q", "ObsAddFrFields": "q",
    "ObsGetAllFields": "i", "ObsFieldsToObsKey": "q", "ObsB3Parse": "i", "ObsTypeCToI": "i",
    "ObsTypeIToC": "c", "ObsGetCount": "i", "ObsGetCountGID": "i", "RotasInit": "i",
    "RotasLoadFile": "i", "RotasLoadCard": "i", "RotasSaveFile": "i", "RotasHasASTAT": "i",
    "RotasComputeObsResiduals": "i", "RotasGetPField": "i", "RotasSetPField": "i",
    "RotasComputeTrackResiduals": "i",
    **dict.fromkeys("ObsLoadFile ObsSaveFile ObsRemove ObsRemoveAll ObsLoadCard"
                    " ObsUpdateFrFields ObsGetField ObsSetField ObsGetB3Card ObsGetTTYCard"
                    " ObsLoadFileGID ObsSaveFileGID ObsRemoveGID".split(), "i"),
    **dict.fromkeys("SensorInit SatStateInit Sgp4Init LamodInit AstroFuncInit SpPropInit"
                    " ExtEphemInit VcmInit ObsOpsInit SpVecInit BatchDCInit TleInit".split(), "i"),
    **dict.fromkeys("TimeFuncInit TConLoadFile TimeFuncLoadFile IsTConFileLoaded TConSaveFile"
                    " TConAddARec TConAddOne TConRemoveAll".split(), "i"),
    **dict.fromkeys("DTGToUTC UTCToTAI UTCToUT1 UTCToET TAIToUTC TAIToUT1 YrDaysToUTC"
                    " TimeComps1ToUTC TimeComps2ToUTC ThetaGrnwch ThetaGrnwchFK4"
                    " ThetaGrnwchFK5".split(), "d"),
}

# Messages quoted in full by the published interface.
PICKLING_MESSAGES = {
    "DllMain": "self.fp_CloseLogFile,self.fp_DllMainGetInfo,self.fp_DllMainInit,"
               "self.fp_GetLastErrMsg,self.fp_GetLastInfoMsg,self.fp_LogMessage,"
               "self.fp_OpenLogFile",
    "EnvConst": "self.fp_EnvGetFkConst,self.fp_EnvGetFkIdx,self.fp_EnvGetFkPtr,"
                "self.fp_EnvGetGeoConst,self.fp_EnvGetGeoIdx,self.fp_EnvGetGeoStr,"
                "self.fp_EnvGetInfo,self.fp_EnvInit,self.fp_EnvLoadFile,self.fp_EnvSaveFile,"
                "self.fp_EnvSetFkIdx,self.fp_EnvSetGeoIdx,self.fp_EnvSetGeoStr",
    "Lamod": "self.fp_LamodCompRaDec,self.fp_LamodComputeLookAngle,self.fp_LamodGenObs,"
             "self.fp_LamodGet1pAll,self.fp_LamodGet1pCard,self.fp_LamodGet1pField,"
             "self.fp_LamodGet3pAll,self.fp_LamodGetInfo,self.fp_LamodGetNumOfSensSats,"
             "self.fp_LamodGetNumPasses,self.fp_LamodGetObsFileName,"
             "self.fp_LamodGetOrbSenViewdata,self.fp_LamodGetRiseCulmSetTimes,"
             "self.fp_LamodGetSatNums,self.fp_LamodGetSenNums,self.fp_LamodGetSenSatDataAll,"
             "self.fp_LamodGetSenSatDataField,self.fp_LamodGetViewDataField,self.fp_LamodInit,"
             "self.fp_LamodInitSenSat,self.fp_LamodLoadCard,self.fp_LamodLoadFile,"
             "self.fp_LamodRemoveAllSenSats,self.fp_LamodRemoveSenSat,self.fp_LamodReset,"
             "self.fp_LamodSaveFile,self.fp_LamodSenSatVisible,self.fp_LamodSet1pAll,"
             "self.fp_LamodSet1pField,self.fp_LamodSet3pAll,self.fp_LamodSetObsFileName",
}
PICKLING_SUFFIX = " cannot be converted to a Python object for pickling"

CODE = {ctypes.c_int64: "q", ctypes.c_void_p: "q", ctypes.c_int32: "i", ctypes.c_char: "c",
        ctypes.c_double: "d"}


def binding_class(library):
    module, name = BINDINGS[library]
    return getattr(importlib.import_module(module), name)


def lib_of(binding):
    return support.field(binding, HEAD + PTR, ctypes.py_object).value


def pointers(binding, library):
    n = len(support.exports(library))
    return [support.field(binding, HEAD + (2 + k) * PTR, ctypes.c_void_p).value for k in range(n)]


def addresses(path, library):
    """Where each export of the library file at `path` lives (None: missing)."""
    lib = ctypes.CDLL(str(path))
    try:
        return [ctypes.cast(getattr(lib, name), ctypes.c_void_p).value if hasattr(lib, name)
                else None for name, _, _ in support.exports(library)]
    finally:
        _ctypes.dlclose(lib._handle)


def mapped(path):
    with open("/proc/self/maps") as maps:
        return str(path) in maps.read()


@pytest.fixture
def in_folder(monkeypatch):
    monkeypatch.chdir(vorn.standin.FOLDER)


def loaded(library):
    """A binding of `library` initialised from the current directory."""
    binding = binding_class(library)()
    binding.initialize()
    return binding


# ---- the tables ------------------------------------------------------------

@each_library
def test_export_table_is_the_published_one(library):
    table = support.exports(library)
    published = [entry.split(":") for entry in PUBLISHED[library].split()]
    assert [(name, "".join(CODE[t] for t in args)) for name, _, args in table] == \
        [(name, classes) for name, classes in published]
    for name, restype, _ in table:
        if name in PUBLISHED_RESULTS:
            assert CODE[restype] == PUBLISHED_RESULTS[name], name


# The service class over each library (module, class): its methods bind the
# library's exports of their names.
SERVICE_OF = {
    "DllMain": ("_root_library_service", "_DllMainService"),
    "EnvConst": ("_earth_model_service", "_EnvConstService"),
    "TimeFunc": ("_clock_service", "_TimeFuncService"),
    "Obs": ("_sighting_service", "_ObsService"),
    "Rotas": ("_association_service", "_RotasService"),
    "Sensor": ("_station_service", "_SensorService"),
    "SatState": ("_sat_state_service", "_SatStateService"),
    "Sgp4Prop": ("_analytic_flight_service", "_Sgp4PropService"),
    "Lamod": ("_gaze_service", "_LamodService"),
    "AstroFunc": ("_orbit_math_service", "_AstroFuncService"),
    "SpProp": ("_numeric_flight_service", "_SpPropService"),
    "ExtEphem": ("_foreign_trajectory_service", "_ExtEphemService"),
    "Vcm": ("_covstate_service", "_VcmService"),
    "ObsOps": ("_sighting_tools_service", "_ObsOpsService"),
    "SpVec": ("_numeric_vector_service", "_SpVecService"),
    "BatchDC": ("_orbit_fit_service", "_BatchDCService"),
    "Tle": ("_elset_service", "_TleService"),
}


@pytest.mark.parametrize("library", list(SERVICE_OF))
def test_every_bound_result_is_published(library):
    """Every export a service binds that returns a number has its result class
    in PUBLISHED_RESULTS (the table test above compares them), so that no
    result is read as the .def alone says it is."""
    module, name = SERVICE_OF[library]
    service = getattr(importlib.import_module("vorn.services." + module), name)
    bound = {s.name for s in support.slots(service) if s.result != "hole"}
    bound |= {"DllMainInit"} if library == "DllMain" else set()  # its initialize reads it
    numbers = [export for export, restype, _ in support.exports(library)
               if export in bound and restype is not None]
    assert numbers and [export for export in numbers if export not in PUBLISHED_RESULTS] == []


@each_library
def test_module_and_class(library):
    module = importlib.import_module(BINDINGS[library][0])
    cls = binding_class(library)
    assert module.ctypes is ctypes and module._ctypes is _ctypes
    assert not hasattr(module, "dll_name")
    assert module.__test__ == {}
    assert cls.__bases__ == (object,) and cls.__doc__ is None
    assert not hasattr(cls(), "__dict__")
    # Exactly the documented layout: table, lib, the pointers; nothing after.
    assert cls.__basicsize__ == HEAD + (2 + len(support.exports(library))) * PTR
    assert issubclass(type("Sub", (cls,), {}), cls)


# ---- lifecycle -------------------------------------------------------------

@each_library
@pytest.mark.parametrize("args, kwargs", [((), {}), ((1,), {"x": 2})])
def test_fresh_binding_has_no_library_and_null_pointers(library, args, kwargs):
    binding = binding_class(library)(*args, **kwargs)
    assert lib_of(binding) is None
    assert pointers(binding, library) == [None] * len(support.exports(library))


@each_library
def test_initialize_resolves_every_export(library, in_folder):
    binding = binding_class(library)()
    assert binding.initialize() is None
    try:
        path = support.standin_path(library)
        assert lib_of(binding)._name == path
        assert pointers(binding, library) == addresses(path, library)
        assert None not in pointers(binding, library)
    finally:
        binding.deinitialize()


@each_library
def test_initialize_elsewhere_raises_the_loaders_error(library, tmp_path, monkeypatch):
    if mapped(support.standin_path(library)):
        pytest.skip("already loaded, so the loader finds it by name")
    monkeypatch.chdir(tmp_path)
    binding = binding_class(library)()
    with pytest.raises(OSError) as e:
        binding.initialize()
    assert str(e.value).startswith(f"{library}.dll: not in {tmp_path}, and the loader's own "
                                   f"search did not find it: {library}.dll: cannot open")
    assert lib_of(binding) is None
    assert pointers(binding, library) == [None] * len(support.exports(library))


# What stands in the folder under a library's name, made in `folder`.
NOT_FILES = {
    "a FIFO": lambda path: os.mkfifo(path),
    "a folder": lambda path: os.mkdir(path),
    "a link to a FIFO": lambda path: (os.mkfifo(path.with_name("fifo")),
                                      os.symlink(path.with_name("fifo"), path)),
}


@pytest.mark.parametrize("what", list(NOT_FILES))
def test_a_library_name_that_is_no_file_is_refused_before_loading(what, tmp_path):
    """Opening a FIFO would block the process (with the interpreter lock held)
    until a writer came. In a process of its own, under a time limit."""
    NOT_FILES[what](tmp_path / "EnvConst.dll")
    code = f"""
import os, vorn.standin
from vorn.services.services import Services
from vorn.services.env_const_service import EnvConstService
from vorn.wrappers.earth_model_wrapper import EnvConstWrapper
os.chdir({str(tmp_path)!r})
for load in (lambda: EnvConstWrapper().initialize(),
             lambda: (Services().initialize({str(tmp_path)!r}), EnvConstService())):
    try:
        load()
    except OSError as e:
        print(e)
"""
    # The root library, which the registry brings up first, loads from the stand-ins.
    shutil.copy(support.standin_path("DllMain"), tmp_path)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=60)
    refused = f"{tmp_path / 'EnvConst.dll'}: not a regular file, so not loaded as a library"
    assert out.stdout.splitlines() == [refused, refused], out.stderr


def test_a_library_that_needs_one_not_found_says_which_needs_which(tmp_path):
    # A fresh process, where no library of the root library's name is loaded.
    path = private_copy(tmp_path, "EnvConst")
    os.remove(tmp_path / "DllMain.dll")
    code = f"""
import os
from vorn.wrappers.earth_model_wrapper import EnvConstWrapper
os.chdir({str(tmp_path)!r})
try:
    EnvConstWrapper().initialize()
except OSError as e:
    print(e)
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=60)
    assert out.stdout.startswith(f"{path} needs a library that could not be loaded: "
                                 "DllMain.dll: cannot open shared object file"), out


def load_in_child(folder, binding, library_path=None):
    """Load `binding` (EnvConstWrapper, ...) bare, from `folder` made
    current, in a fresh process under a time limit (with LD_LIBRARY_PATH
    `library_path`, if given); what it prints: the OSError's text, or
    "loaded"."""
    module = {"EnvConstWrapper": "earth_model_wrapper", "TimeFuncWrapper": "time_func_wrapper",
              "DllMainWrapper": "root_library_wrapper"}[binding]
    code = f"""
import os
from vorn.wrappers.{module} import {binding}
os.chdir({str(folder)!r})
try:
    {binding}().initialize()
    print("loaded")
except OSError as e:
    print(e)
"""
    env = dict(os.environ, LD_LIBRARY_PATH=str(library_path)) if library_path else None
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         timeout=30, env=env)
    assert out.returncode == 0, out
    return out.stdout.strip()


@pytest.mark.parametrize("cut", ["library", "its dependency"])
@pytest.mark.parametrize("size", [40, 1000, 7000])
def test_a_library_cut_short_is_refused_before_loading(cut, size, tmp_path):
    """An interrupted copy: the loader maps segments past the end of the file
    and the process dies of SIGBUS at the first touch, so the headers and
    every loadable segment must lie within the file."""
    private_copy(tmp_path, "TimeFunc")
    path = tmp_path / ("TimeFunc.dll" if cut == "library" else "DllMain.dll")
    path.write_bytes(path.read_bytes()[:size])
    message = load_in_child(tmp_path, "TimeFuncWrapper")
    needs = "" if cut == "library" else f" (needed by {tmp_path / 'TimeFunc.dll'})"
    assert message.startswith(f"{path}: cut short (") and \
        message.endswith(f"), so not loaded as a library{needs}"), message


def test_a_dependency_beside_that_is_no_file_is_refused_before_loading(tmp_path):
    # The loader would open the FIFO for the library's dependency and wait
    # for a writer for good.
    private_copy(tmp_path, "TimeFunc")
    os.remove(tmp_path / "DllMain.dll")
    os.mkfifo(tmp_path / "DllMain.dll")
    assert load_in_child(tmp_path, "TimeFuncWrapper") == (
        f"{tmp_path / 'DllMain.dll'}: not a regular file, so not loaded as a library "
        f"(needed by {tmp_path / 'TimeFunc.dll'})")


def cut(path, size=5000):
    path.write_bytes(path.read_bytes()[:size])


def fifo(path):
    os.remove(path)
    os.mkfifo(path)


# Where the loader would find a file that must not be loaded: what is made
# of TimeFunc.dll and DllMain.dll in the folder made current ("here") and in
# one of LD_LIBRARY_PATH ("there", which the loader searches before a
# library's run path; None: no such folder), and what the load says.
FOUND_ELSEWHERE = {
    "a dependency cut short, on the library path": (
        None, lambda there: cut(there / "DllMain.dll"),
        "{there}/DllMain.dll: cut short (5000 bytes of at least *), so not loaded as a library "
        "(needed by {here}/TimeFunc.dll)"),
    "a FIFO for a dependency, on the library path": (
        None, lambda there: fifo(there / "DllMain.dll"),
        "{there}/DllMain.dll: not a regular file, so not loaded as a library "
        "(needed by {here}/TimeFunc.dll)"),
    "the library cut short, on the library path": (
        lambda here: os.remove(here / "TimeFunc.dll"), lambda there: cut(there / "TimeFunc.dll"),
        "{there}/TimeFunc.dll: cut short (5000 bytes of at least *), so not loaded as a "
        "library"),
    "a dependency beside that leads nowhere": (
        lambda here: (os.remove(here / "DllMain.dll"),
                      os.symlink("nowhere.dll", here / "DllMain.dll")), None,
        "{here}/DllMain.dll: No such file or directory, so not loaded as a library "
        "(needed by {here}/TimeFunc.dll)"),
    "a dependency beside that is a loop of links": (
        lambda here: (os.remove(here / "DllMain.dll"),
                      os.symlink("DllMain.dll", here / "DllMain.dll")), None,
        "{here}/DllMain.dll: Too many levels of symbolic links, so not loaded as a library "
        "(needed by {here}/TimeFunc.dll)"),
}


@pytest.mark.parametrize("case", FOUND_ELSEWHERE)
def test_what_the_loader_would_find_is_checked_before_loading(case, tmp_path):
    here, there = tmp_path / "here", tmp_path / "there"
    for folder in (here, there):
        folder.mkdir()
        private_copy(folder, "TimeFunc")
    make_here, make_there, message = FOUND_ELSEWHERE[case]
    if make_here:
        make_here(here)
    if make_there:
        make_there(there)
    out = load_in_child(here, "TimeFuncWrapper", there if make_there else None)
    assert fnmatch.fnmatchcase(out, message.format(here=here, there=there)), out


# The loader tries subfolders of every folder it searches before the folder
# itself (glibc-hwcaps/<level>/, tls/, the platform's, the processor's) and
# expands $LIB and $PLATFORM in a search path: a bad DllMain.dll (or
# TimeFunc.dll) placed there, and what the load says. Each case: the folder
# searched ("here", the run path $ORIGIN of TimeFunc.dll, or "there", given
# as LD_LIBRARY_PATH with the entry's tail added), the subfolder of it that
# holds the file, the file's name and what is made of it (None: a good copy,
# which loads).
IN_SUBFOLDERS = {
    "tls/ on the library path": ("there", "", "tls", "DllMain", cut),
    "x86_64/ on the library path": ("there", "", "x86_64", "DllMain", cut),
    "glibc-hwcaps/x86-64-v2/ on the library path": (
        "there", "", "glibc-hwcaps/x86-64-v2", "DllMain", cut),
    "a library path entry with $LIB": ("there", "/$LIB", "lib/x86_64-linux-gnu", "DllMain", cut),
    "a library path entry with ${PLATFORM}": ("there", "/${PLATFORM}", "haswell", "DllMain", cut),
    "the library itself, in tls/x86_64/ on the library path": (
        "there", "", "tls/x86_64", "TimeFunc", cut),
    "tls/ beside": ("here", None, "tls", "DllMain", cut),
    "haswell/x86_64/ beside": ("here", None, "haswell/x86_64", "DllMain", cut),
    "a FIFO in tls/ beside": ("here", None, "tls", "DllMain", fifo),
    "a good copy in glibc-hwcaps/x86-64-v2/ beside": (
        "here", None, "glibc-hwcaps/x86-64-v2", "DllMain", None),
}


@pytest.mark.parametrize("case", IN_SUBFOLDERS)
def test_the_subfolders_the_loader_tries_first_are_checked(case, tmp_path):
    """Found there, the cut copy would kill the process with SIGBUS and the
    FIFO block it."""
    folder, tail, sub, name, make = IN_SUBFOLDERS[case]
    here, there = tmp_path / "here", tmp_path / "there"
    for each in (here, there):
        each.mkdir()
        private_copy(each, "TimeFunc")
    bad = (here if folder == "here" else there) / sub / f"{name}.dll"
    bad.parent.mkdir(parents=True)
    shutil.copy(support.standin_path(name), bad)
    if make:
        make(bad)
    if name == "TimeFunc":
        os.remove(here / "TimeFunc.dll")
    out = load_in_child(here, "TimeFuncWrapper", None if tail is None else f"{there}{tail}")
    needed_by = f" (needed by {here / 'TimeFunc.dll'})" if name == "DllMain" else ""
    what = "cut short (5000 bytes of at least *)" if make is cut else "not a regular file"
    message = f"{bad}: {what}, so not loaded as a library{needed_by}" if make else "loaded"
    assert fnmatch.fnmatchcase(out, message), out


def elf_patched(offset, value):
    """A copy of EnvConst.dll with the bytes at `offset` replaced."""
    def patch(path):
        shutil.copy(support.standin_path("EnvConst"), path)
        with open(path, "r+b") as f:
            f.seek(offset)
            f.write(value)
    return patch


def last_segment_maps_nothing_past_the_end(path):
    """A copy of EnvConst.dll whose last loadable segment takes nothing from
    the file and lies past its end, at an address within a page: the loader
    still maps the page that holds its offset, and clears the rest of it."""
    with open(support.standin_path("EnvConst"), "rb") as f:
        data = bytearray(f.read())
    phoff, = struct.unpack_from("<Q", data, 32)
    phnum, = struct.unpack_from("<H", data, 56)
    last = max(k for k in range(phnum)
               if struct.unpack_from("<I", data, phoff + 56 * k)[0] == 1)  # PT_LOAD
    at = phoff + 56 * last
    vaddr, = struct.unpack_from("<Q", data, at + 16)
    assert vaddr % 4096, "the segment starts on a page of its own"
    offset = (len(data) + 4095) // 4096 * 4096 + 0x10000 + vaddr % 4096
    struct.pack_into("<Q", data, at + 8, offset)  # p_offset
    struct.pack_into("<Q", data, at + 32, 0)  # p_filesz
    path.write_bytes(data)


# Headers a file can be crafted with, and what the load says.
CRAFTED = {
    "a program header count of PN_XNUM": (
        elf_patched(56, b"\xff\xff"),
        "{}: 65535 or more program headers (PN_XNUM), so not loaded as a library"),
    "a segment that maps a page past the end": (
        last_segment_maps_nothing_past_the_end,
        "{}: cut short (* bytes of at least *), so not loaded as a library"),
}


@pytest.mark.parametrize("case", CRAFTED)
def test_crafted_headers_that_would_crash_the_loader_are_refused(case, tmp_path):
    make, message = CRAFTED[case]
    shutil.copy(support.standin_path("DllMain"), tmp_path)
    make(tmp_path / "EnvConst.dll")
    out = load_in_child(tmp_path, "EnvConstWrapper")
    assert fnmatch.fnmatchcase(out, message.format(tmp_path / "EnvConst.dll")), out


# What stands in the folder under the library's name, and what the load says.
FOLDER_ENTRIES = {
    "a dangling link": (lambda path: os.symlink("nowhere.dll", path),
                        "{}: No such file or directory, so not loaded as a library"),
    "a link loop": (lambda path: (os.symlink("EnvConst.dll", path.with_name("loop.dll")),
                                  os.symlink("loop.dll", path)),
                    "{}: Too many levels of symbolic links, so not loaded as a library"),
    "a library for AArch64": (elf_patched(18, (183).to_bytes(2, "little")),
                              "{}: a library for another machine type (AArch64), "
                              "so not loaded"),
    "a 32-bit library": (elf_patched(4, b"\x01"),
                         "{}: a library for another machine type (32-bit), so not loaded"),
    "an ELF class of 0": (elf_patched(4, b"\x00"),
                          "{}: a library for another machine type (ELF class 0), so not loaded"),
}


@pytest.mark.parametrize("entry", FOLDER_ENTRIES)
def test_what_stands_in_the_folder_under_the_name_is_named(entry, tmp_path, monkeypatch):
    make, message = FOLDER_ENTRIES[entry]
    make(tmp_path / "EnvConst.dll")
    monkeypatch.chdir(tmp_path)
    with pytest.raises(OSError) as e:
        binding_class("EnvConst")().initialize()
    assert str(e.value) == message.format(tmp_path / "EnvConst.dll")


@each_library
def test_missing_last_export(library, tmp_path, monkeypatch):
    last = support.exports(library)[-1][0]
    path = support.build_standin_without(library, last, tmp_path)
    monkeypatch.chdir(tmp_path)
    binding = binding_class(library)()
    with pytest.raises(AttributeError, match=last):
        binding.initialize()
    try:
        assert lib_of(binding)._name == str(path)
        expected = addresses(path, library)
        assert expected[-1] is None
        assert pointers(binding, library) == expected
        assert None not in expected[:-1]
    finally:
        binding.deinitialize()


@each_library
def test_deinitialize_frees_once(library, in_folder):
    binding = binding_class(library)()
    with pytest.raises(AttributeError):
        binding.deinitialize()
    with pytest.raises(AttributeError):
        binding._initialize_function_pointers()

    path = support.standin_path(library)
    held_elsewhere = mapped(path)
    binding.initialize()
    assert binding.deinitialize() is None
    # The released addresses are gone, so nothing can call them; a second
    # deinitialize has nothing left to release.
    assert pointers(binding, library) == [None] * len(support.exports(library))
    assert held_elsewhere or not mapped(path)
    assert binding.deinitialize() is None
    with pytest.raises(AttributeError, match="freed"):
        binding._initialize_function_pointers()
    assert pointers(binding, library) == [None] * len(support.exports(library))

    binding.initialize()
    assert pointers(binding, library) == addresses(path, library)
    binding.deinitialize()


@each_library
def test_initialize_again_releases_the_earlier_load(library, tmp_path, monkeypatch):
    # Private copies, so that nothing else holds them: what stays mapped is
    # what the binding holds.
    first, second = tmp_path / "a", tmp_path / "b"
    for folder in (first, second):
        folder.mkdir()
        for name in {"DllMain", library}:
            shutil.copy(support.standin_path(name), folder)
    binding = binding_class(library)()
    monkeypatch.chdir(first)
    binding.initialize()
    binding.initialize()
    assert mapped(first / f"{library}.dll")
    monkeypatch.chdir(second)
    binding.initialize()
    assert not mapped(first / f"{library}.dll")
    assert pointers(binding, library) == addresses(second / f"{library}.dll", library)
    binding.deinitialize()
    assert not mapped(second / f"{library}.dll")


@contextlib.contextmanager
def at_first_lookup(action):
    """Run `action` once, when the binding first asks ctypes for an export or
    its address: any Python code can run there (a tracer and a wrapper stand
    in for a finaliser or another thread)."""
    armed = [True]

    def once():
        if armed[0]:
            armed[0] = False
            action()

    def tracer(frame, event, arg):
        if (event == "call" and frame.f_code.co_name == "__getitem__"
                and "ctypes" in frame.f_code.co_filename):
            once()

    def addressof(fn):
        once()
        return ctypes.addressof(fn)

    module = importlib.import_module(BINDINGS["EnvConst"][0])
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(module, "ctypes", _fake_ctypes(addressof=addressof))
        sys.settrace(tracer)
        try:
            yield
        finally:
            sys.settrace(None)
    assert not armed[0]


def private_copy(tmp_path, library):
    for name in {"DllMain", library}:
        shutil.copy(support.standin_path(name), tmp_path)
    return tmp_path / f"{library}.dll"


# What runs at the first lookup of a load: the call made, and what the
# binding is told once the load ends.
RELOADS = {
    "shut down, first load": (False, "initialize", "deinitialize", "shut down"),
    "shut down, loaded again": (True, "initialize", "deinitialize", "shut down"),
    "shut down, resolving": (True, "_initialize_function_pointers", "deinitialize", "shut down"),
    "initialised, first load": (False, "initialize", "initialize", "loaded again"),
    "initialised, loaded again": (True, "initialize", "initialize", "loaded again"),
}


@pytest.mark.parametrize("case", list(RELOADS))
def test_a_load_cut_short_keeps_no_address_and_frees_each_load_once(case, tmp_path,
                                                                    monkeypatch):
    loaded_before, call, meanwhile, told = RELOADS[case]
    library = "EnvConst"
    path = private_copy(tmp_path, library)
    monkeypatch.chdir(tmp_path)
    binding = binding_class(library)()
    if loaded_before:
        binding.initialize()
    extra = ctypes.CDLL(str(path))  # a holder of our own: freeing once too often unmaps it
    with at_first_lookup(getattr(binding, meanwhile)):
        with pytest.raises(RuntimeError, match=f"^{library}.dll was {told} while it was being loaded$"):
            getattr(binding, call)()
    if meanwhile == "deinitialize":
        assert pointers(binding, library) == [None] * len(support.exports(library))
        assert binding.deinitialize() is None
    else:  # the load made meanwhile is the one in place
        assert pointers(binding, library) == addresses(path, library)
        binding.deinitialize()
    assert mapped(path)
    _ctypes.dlclose(extra._handle)
    assert not mapped(path)
    binding.initialize()  # and the binding loads as ever
    assert pointers(binding, library) == addresses(path, library)
    binding.deinitialize()


def test_a_loaded_library_is_loaded_again_from_anywhere(tmp_path):
    # Vendor libraries need not carry a soname, so the loader cannot find
    # this one by its bare name once the folder is left; the binding does.
    # A fresh process, so that no other library of the name is loaded.
    folder, elsewhere = tmp_path / "lib", tmp_path / "elsewhere"
    folder.mkdir()
    elsewhere.mkdir()
    path = support.build_standin_without("EnvConst", "no_such_export", folder)
    code = f"""
import ctypes, os, support
from vorn.wrappers.earth_model_wrapper import EnvConstWrapper
def state(w):
    n = len(support.exports("EnvConst"))
    return (support.field(w, support.HEAD + support.PTR, ctypes.py_object).value._name,
            [support.field(w, support.HEAD + (2 + k) * support.PTR, ctypes.c_void_p).value
             for k in range(n)])
os.chdir({str(folder)!r})
first = EnvConstWrapper()
first.initialize()
loaded = state(first)
os.chdir({str(elsewhere)!r})
second = EnvConstWrapper()
second.initialize()
first.initialize()
print(state(first) == loaded == state(second), loaded[0])
first.deinitialize()
second.deinitialize()
try:
    EnvConstWrapper().initialize()
except OSError as e:
    print("OSError", "EnvConst.dll" in str(e))
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.path.dirname(__file__)))
    assert out.stdout.split() == ["True", str(path), "OSError", "True"], out.stderr


def test_a_binding_loads_its_own_file_again_and_never_guesses_among_several(tmp_path):
    # Two copies of the library loaded at once, in a process of their own.
    other = tmp_path / "other"
    shutil.copytree(vorn.standin.FOLDER, other)
    code = f"""
import ctypes, os, vorn.standin
from vorn.services.services import Services
from vorn.wrappers.earth_model_wrapper import EnvConstWrapper
from vorn.services.env_const_service import EnvConstService
os.chdir({str(other)!r})
w = EnvConstWrapper()
w.initialize()
os.chdir("/")
Services().initialize(vorn.standin.FOLDER)
e = EnvConstService()
os.chdir({str(tmp_path)!r})
e.initialize()
e.EnvGetGeoIdx()
last = ctypes.CDLL({str(other / "EnvConst.dll")!r}).Standin_LastCall
last.restype = ctypes.c_char_p
print(last().decode() or "-")
try:
    EnvConstWrapper().initialize()
except OSError as error:
    print(error)
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    lines = out.stdout.splitlines()
    assert lines[0] != "EnvGetGeoIdx", out.stderr
    assert lines[1].startswith("EnvConst.dll: 2 loaded libraries have this name ("), out.stderr
    assert str(other / "EnvConst.dll") in lines[1]
    assert os.path.join(vorn.standin.FOLDER, "EnvConst.dll") in lines[1]


def _fake_ctypes(**names):
    return types.SimpleNamespace(**dict({"cdll": ctypes.cdll, "addressof": ctypes.addressof},
                                        **names))


class _NullFunctions:
    """A library whose every export is a foreign function with a null address."""

    def __getattr__(self, name):
        return ctypes.CFUNCTYPE(None)()


_FAKES = {  # name: (module's ctypes, error)
    "mock": (lambda: mock.MagicMock(), TypeError),
    "addressof gives a small number": (lambda: _fake_ctypes(addressof=lambda fn: 8), ValueError),
    "addressof gives null": (lambda: _fake_ctypes(addressof=lambda fn: 0), ValueError),
    "addressof gives another cell": (
        lambda: _fake_ctypes(addressof=lambda fn, cell=ctypes.c_void_p(1234):
                             ctypes.addressof(cell)), ValueError),
    "export is not a function": (
        lambda: _fake_ctypes(cdll=types.SimpleNamespace(
            LoadLibrary=lambda path: types.SimpleNamespace(
                _handle=1,
                **{name: ctypes.c_void_p(1234) for name, _, _ in support.exports("DllMain")}))),
        TypeError),
    "export has a null address": (
        lambda: _fake_ctypes(cdll=types.SimpleNamespace(LoadLibrary=lambda path: _NullFunctions())),
        ValueError),
}


@pytest.mark.parametrize("fake", list(_FAKES))
def test_a_substituted_ctypes_cannot_plant_an_address(fake, in_folder, monkeypatch):
    module = importlib.import_module(BINDINGS["DllMain"][0])
    make, error = _FAKES[fake]
    monkeypatch.setattr(module, "ctypes", make())
    binding = binding_class("DllMain")()
    with pytest.raises(error):
        binding.initialize()
    assert pointers(binding, "DllMain") == [None] * len(support.exports("DllMain"))
    assert binding.deinitialize() is None


@each_library
def test_pickling_is_refused(library, in_folder):
    fields = sorted("self.fp_" + name for name, _, _ in support.exports(library))
    message = ",".join(fields) + PICKLING_SUFFIX
    if library in PICKLING_MESSAGES:
        assert message == PICKLING_MESSAGES[library] + PICKLING_SUFFIX
    binding = binding_class(library)()
    attempts = (pickle.dumps, copy.copy, copy.deepcopy, lambda b: b.__reduce__(),
                lambda b: b.__setstate__(None))
    for state in ("fresh", "loaded"):
        if state == "loaded":
            binding.initialize()
        for attempt in attempts:
            with pytest.raises(TypeError) as err:
                attempt(binding)
            assert str(err.value) == message, state
    binding.deinitialize()


# ---- the per-export slots ----------------------------------------------------

def arguments(k, argtypes, buffers):
    """Distinct values for the arguments of export k, each of which a wrong
    class would change: 64-bit keys above 2^32, real addresses of scratch
    buffers (some exports write through them), negative 32-bit integers,
    characters with the high bit set, doubles with fractions."""
    values = []
    for j, t in enumerate(argtypes):
        if t is ctypes.c_void_p:
            buffers.append(ctypes.create_string_buffer(4096))
            values.append(ctypes.addressof(buffers[-1]))
        elif t is ctypes.c_int64:
            values.append(0x12345678_9A00 + 64 * k + j)
        elif t is ctypes.c_int32:
            values.append(-(0x10000000 + 64 * k + j))
        elif t is ctypes.c_char:
            values.append(bytes([0xA0 + j]))
        else:
            values.append(1000.0 * (k + 1) + j + 0.375)
    return values


@each_library
def test_slots_pass_every_argument_class_intact(library, in_folder):
    binding = loaded(library)
    try:
        seen, sent = [], []
        buffers = []
        for k, (name, restype, argtypes) in enumerate(support.exports(library)):
            values = arguments(k, argtypes, buffers)
            support.slot(type(binding), 3 + k, restype, *argtypes)(binding, *values)
            seen.append(support.last_call(library))
            sent.append((name, [(CODE[t], v) for t, v in zip(argtypes, values)]))
        assert seen == sent
    finally:
        binding.deinitialize()
