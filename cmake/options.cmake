# One interface target carries the language level, the warnings and the
# sanitizer flags, so every library, test and benchmark is built alike.
add_library(launchwright_options INTERFACE)
target_compile_features(launchwright_options INTERFACE cxx_std_20)
target_compile_options(launchwright_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(launchwright_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(LAUNCHWRIGHT_WERROR)
  target_compile_options(launchwright_options INTERFACE -Werror)
endif()
if(LAUNCHWRIGHT_SANITIZE)
  target_compile_options(launchwright_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(launchwright_options INTERFACE -fsanitize=address,undefined)
endif()
if(LAUNCHWRIGHT_TSAN)
  # ThreadSanitizer cannot share a process with AddressSanitizer.
  if(LAUNCHWRIGHT_SANITIZE)
    message(FATAL_ERROR "LAUNCHWRIGHT_TSAN and LAUNCHWRIGHT_SANITIZE need separate build folders")
  endif()
  target_compile_options(launchwright_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(launchwright_options INTERFACE -fsanitize=thread)
endif()
# The fuzz build: every library instrumented for libFuzzer and checked by
# AddressSanitizer and UndefinedBehaviorSanitizer; tests/fuzz links the
# fuzzer's own main. GCC has no libFuzzer, so a compiler without it builds no
# fuzz targets and says why.
set(launchwright_fuzz_supported OFF)
if(LAUNCHWRIGHT_FUZZ)
  if(LAUNCHWRIGHT_SANITIZE OR LAUNCHWRIGHT_TSAN)
    message(FATAL_ERROR "LAUNCHWRIGHT_FUZZ brings its own sanitizers: build it in a folder of its own")
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *, std::size_t) { return 0; }
  ]] launchwright_has_libfuzzer)
  unset(CMAKE_REQUIRED_FLAGS)
  if(launchwright_has_libfuzzer)
    set(launchwright_fuzz_supported ON)
    target_compile_options(launchwright_options INTERFACE
      -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(launchwright_options INTERFACE -fsanitize=address,undefined)
  else()
    message(WARNING "The compiler has no libFuzzer (-fsanitize=fuzzer): no fuzz targets are built; use clang")
  endif()
endif()
