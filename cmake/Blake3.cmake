# BLAKE3 has no C library in Debian 12. Its official C and assembly sources come with the
# package librust-blake3-dev (scripts/deps.sh installs it); they are built from there into a
# static library, so no outside code is kept in this repository.
file(GLOB _blake3_dirs LIST_DIRECTORIES true /usr/share/cargo/registry/blake3-*/c)
list(SORT _blake3_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET _blake3_dirs 0 _blake3_found)
set(SUMORA_BLAKE3_DIR "${_blake3_found}" CACHE PATH
    "Folder of BLAKE3's C sources (blake3.c, blake3_dispatch.c, ...)")
if(NOT EXISTS "${SUMORA_BLAKE3_DIR}/blake3_dispatch.c")
  message(FATAL_ERROR "BLAKE3's C sources were not found (SUMORA_BLAKE3_DIR='${SUMORA_BLAKE3_DIR}'); "
                      "install the Debian package librust-blake3-dev (scripts/deps.sh)")
endif()

enable_language(C)
set(_blake3_sources
  ${SUMORA_BLAKE3_DIR}/blake3.c
  ${SUMORA_BLAKE3_DIR}/blake3_dispatch.c
  ${SUMORA_BLAKE3_DIR}/blake3_portable.c)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  # The assembly for each vector width; blake3_dispatch.c picks one at run time.
  enable_language(ASM)
  foreach(width sse2 sse41 avx2 avx512)
    list(APPEND _blake3_sources ${SUMORA_BLAKE3_DIR}/blake3_${width}_x86-64_unix.S)
  endforeach()
  set(_blake3_defines "")
else()
  set(_blake3_defines BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512)
endif()
add_library(sumora_blake3 STATIC ${_blake3_sources})
target_include_directories(sumora_blake3 SYSTEM PUBLIC ${SUMORA_BLAKE3_DIR})
target_compile_definitions(sumora_blake3 PRIVATE ${_blake3_defines})
set_target_properties(sumora_blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 99)
# Built as its authors ship it, optimised in every build type.
target_compile_options(sumora_blake3 PRIVATE $<$<COMPILE_LANGUAGE:C>:-O3>)
