// _DllMainService: the extension base of the root-library service.
#pragma once
#include <cstdint>
#include "vorn/wrappers/root_library_wrapper.hpp"

struct _DllMainService_table;
// Object layout of the root-library service. The method table pointer follows the object header,
// then the wrapper the service owns, then apptr. initialize fills apptr from DllMainInit, and the
// other libraries' Init calls take it as apPtr.
struct _DllMainService {
    PyObject_HEAD
    _DllMainService_table* __pyx_vtab;
    DllMainWrapper* _dll_main_wrapper;
    int64_t apptr;
};
// One slot per method, each taking the service and a skip_dispatch flag; the calls in this code
// pass 0 for it.
struct _DllMainService_table {
    PyObject* (*initialize)(_DllMainService* self, int skip_dispatch);
    PyObject* (*deinitialize)(_DllMainService* self, int skip_dispatch);
    PyObject* (*GetLastErrMsg)(_DllMainService* self, int skip_dispatch);
    PyObject* (*GetLastInfoMsg)(_DllMainService* self, int skip_dispatch);
    PyObject* (*DllMainGetInfo)(_DllMainService* self, int skip_dispatch);
};
VORN_TABLE_SLOTS(_DllMainService_table, VORN_FLAGGED_SLOT(_DllMainService_table, initialize),
                 VORN_FLAGGED_SLOT(_DllMainService_table, deinitialize),
                 VORN_FLAGGED_SLOT(_DllMainService_table, GetLastErrMsg),
                 VORN_FLAGGED_SLOT(_DllMainService_table, GetLastInfoMsg),
                 VORN_FLAGGED_SLOT(_DllMainService_table, DllMainGetInfo))
VORN_CLASS(_DllMainService, "vorn.services._root_library_service", "_DllMainService",
           _DllMainService_table)
