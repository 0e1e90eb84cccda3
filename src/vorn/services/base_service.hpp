// The service bases under the singleton facades: services on the frame
// (frame.hpp) like the others, whose methods are those of their method
// lists. Every base binds its library's init and information exports, whose
// docstrings VORN_BASE_DOCS writes; a base is its description (its name the
// one service_classes.hpp gives its facade's base), its docstrings and its
// method list:
//
//   struct _elset_service {
//       using binding = TleWrapper;
//       static constexpr const char* name = "_TleService";
//       static constexpr const char* member = "_tle_wrapper";
//       static constexpr int32_t checksum = 0x8a1a38d;   // of "_tle_wrapper"
//   };
//   VORN_BASE_DOCS(Tle, TleInit, TleGetInfo)
//   #define METHODS(M) M(TleInit, status, i64<"apPtr">) M(TleGetInfo, outputs, text_out<128>)
//   VORN_SERVICE(_elset_service, METHODS)
#pragma once
#include <cstdint>
#include "vorn/services/frame.hpp"

// The docstrings of slots 3 and 4, the library LIB's init and information
// exports Init and Info.
#define VORN_BASE_DOCS(LIB, Init, Info)                                                        \
    constexpr char doc_##Init[] =                                                              \
        #Init "\nInitializes " #LIB ".dll for use in the program\n"                            \
        "Parameters:\n"                                                                        \
        "    apPtr (int64): The handle that was returned from DllMainInit()\n"                 \
        "Returns:\n"                                                                           \
        "    int: 0 if " #LIB ".dll is initialized successfully, non-0 if there is an error";  \
    constexpr char doc_##Info[] =                                                              \
        #Info "\nReturns information about the current version of " #LIB ".dll. The "          \
        "information is placed in the string\nparameter you pass in\n"                         \
        "Parameters:\n"                                                                        \
        "    none\n"                                                                           \
        "Returns:\n"                                                                           \
        "    infoStr (str, internal data of a 128-character array): A string to hold the "     \
        "information about " #LIB ".dll";
