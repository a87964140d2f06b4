# Build flags for our own targets, as interface targets that each target links: warnings
# (errors unless KVT_WERROR is off) and the sanitizers. Qt's headers come in as system headers,
# so its code never trips our warnings.
include_guard(GLOBAL)

option(KVT_WERROR "Treat warnings in our own code as errors" ON)
option(KVT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# Set by the fuzz build: coverage counters for libFuzzer on every object of ours.
option(KVT_FUZZ_INSTRUMENT "Instrument our code for libFuzzer" OFF)

if(NOT TARGET kvt_warnings)
  add_library(kvt_warnings INTERFACE)
  target_compile_options(kvt_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${KVT_WERROR}>:-Werror>)

  add_library(kvt_sanitize INTERFACE)
  if(KVT_SANITIZE OR KVT_FUZZ_INSTRUMENT)
    target_compile_options(kvt_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined)
    target_link_options(kvt_sanitize INTERFACE -fsanitize=address,undefined)
    # A Debug build under the sanitizers runs at -O1, as ASan advises: the checks stay, and the
    # window tests, which spend their time building widgets, run about a fifth faster.
    target_compile_options(kvt_sanitize INTERFACE $<$<CONFIG:Debug>:-O1>)
  endif()
  if(KVT_FUZZ_INSTRUMENT)
    target_compile_options(kvt_sanitize INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

# Our own target: warnings for its sources, sanitizers for it and everything linking it.
function(kvt_own_target name)
  target_link_libraries(${name} PRIVATE kvt_warnings)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_libraries(${name} PRIVATE kvt_sanitize)
  else()
    target_link_libraries(${name} PUBLIC kvt_sanitize)
  endif()
endfunction()
