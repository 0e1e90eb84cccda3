# cmake -DIN=<file.py> -DOUT=<header> -DNAME=<identifier> -DFILE_NAME=<file name> -P embed_python.cmake
# Writes a header holding the Python file's text, byte for byte, as
#   inline constexpr vorn::embedded_source NAME{text, FILE_NAME};
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from ${FILE_NAME} by cmake/embed_python.cmake: do not edit.
#pragma once
#include \"vorn/runtime/embed.hpp\"

namespace vorn::embedded_text {
inline constexpr char ${NAME}[] = {
    ${bytes}'\\0'};
}  // namespace vorn::embedded_text

inline constexpr vorn::embedded_source ${NAME}{vorn::embedded_text::${NAME}, \"${FILE_NAME}\"};
")
# Only a changed text touches the header (and rebuilds its module).
configure_file("${OUT}.tmp" "${OUT}" COPYONLY)
file(REMOVE "${OUT}.tmp")
