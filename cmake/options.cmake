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
