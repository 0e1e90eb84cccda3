// The service bases under the singleton facades: each holds its library's
// binding, brings the library up when constructed (load, DllMainService,
// init with the root handle), registers with Services, reads the library's
// information text and frees the library in deinitialize. A base is its
// library's names and nothing else:
//
//   header:  #define VORN_TLE_METHODS(M, C) VORN_BASE_SERVICE_METHODS(M, C, TleInit, TleGetInfo)
//            VORN_DECLARE_SERVICE(_TleService, TleWrapper, _tle_wrapper, VORN_TLE_METHODS)
//   module:  VORN_BASE_SERVICE_MODULE(_elset_service, _TleService, TleWrapper, tle_wrapper,
//                                     Tle, TleInit, TleGetInfo, VORN_TLE_METHODS, 0x8a1a38d)
//
// The checksum identifies the pickled member list, "_<binding module>".
#pragma once
#include <cstdint>
#include "vorn/runtime/service.hpp"

// Slots 3 and 4: the library's init and information exports.
#define VORN_BASE_SERVICE_METHODS(M, C, Init, Info) \
    M(C, Init, status, i64<"apPtr">)                \
    M(C, Info, outputs, text_out<128>)

#define VORN_BASE_SERVICE_MODULE(SHORT, Class, Binding, BINDING_SHORT, LIB, Init, Info, METHODS, \
                                 CHECKSUM)                                                      \
    namespace {                                                                                 \
    struct SHORT##_spec {                                                                       \
        VORN_SERVICE_NAMES(SHORT, Class, Binding, BINDING_SHORT, LIB, Init, CHECKSUM)           \
        static constexpr const char* required[] = {"DllMainService"};                           \
    };                                                                                          \
    constexpr char doc_##Init[] =                                                               \
        #Init "\nInitializes " #LIB ".dll for use in the program\n"                             \
        "Parameters:\n"                                                                         \
        "    apPtr (int64): The handle that was returned from DllMainInit()\n"                  \
        "Returns:\n"                                                                            \
        "    int: 0 if " #LIB ".dll is initialized successfully, non-0 if there is an error";   \
    constexpr char doc_##Info[] =                                                               \
        #Info "\nReturns information about the current version of " #LIB ".dll. The "           \
        "information is placed in the string\nparameter you pass in\n"                          \
        "Parameters:\n"                                                                         \
        "    none\n"                                                                            \
        "Returns:\n"                                                                            \
        "    infoStr (str, internal data of a 128-character array): A string to hold the "      \
        "information about " #LIB ".dll";                                                      \
    }                                                                                           \
    VORN_SERVICE_MODULE(SHORT, SHORT##_spec, METHODS)
