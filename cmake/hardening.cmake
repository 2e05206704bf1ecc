# Debian's hardening for every optimised build: the stack protector and
# stack-clash protection, _FORTIFY_SOURCE, format-string checks, control-flow
# (branch) protection, full RELRO and immediate binding. The tested build and
# the package are then the same programs, and hardening-check can prove it on
# the package the tests build.
#
# The flags are written here rather than asked of dpkg-buildflags: they must
# not depend on whether dpkg-dev happens to be installed, or the window's
# build (scripts/run) and the test build (scripts/test) would differ and each
# rebuild everything the other built. They are the ones dpkg-buildflags gives
# for DEB_BUILD_MAINT_OPTIONS=hardening=+all on Debian 13; a flag the compiler
# lacks is left out, and said so.
#
# _FORTIFY_SOURCE works only with optimisation (and warns without it), and it
# gets in the way of the sanitizers' own checks, so Debug and sanitizer builds
# go without. Level 3 (GCC 12 and later) rather than 2: level 2 checks only
# buffers whose size is known while compiling, and this program's buffers
# (QByteArray, std::vector) never are, so it would check no call at all;
# level 3 also checks sizes known at run time.
include(CheckCXXCompilerFlag)
option(LAUNCHWRIGHT_HARDENING "Build optimised programs with Debian's hardening flags" ON)
set(LAUNCHWRIGHT_HARDENED OFF)

string(TOUPPER "${CMAKE_BUILD_TYPE}" launchwright_build_type)
if(NOT LAUNCHWRIGHT_HARDENING OR LAUNCHWRIGHT_SANITIZE OR LAUNCHWRIGHT_TSAN OR LAUNCHWRIGHT_FUZZ)
  # Asked for, or a sanitizer build: nothing to say.
elseif(NOT launchwright_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  message(STATUS "Hardening flags: off for build type '${CMAKE_BUILD_TYPE}', which does not optimise")
else()
  set(launchwright_fortify -D_FORTIFY_SOURCE=2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    set(launchwright_fortify -D_FORTIFY_SOURCE=3)
  endif()
  set(launchwright_compile_flags -U_FORTIFY_SOURCE ${launchwright_fortify} -fstack-protector-strong -Wformat
                                 -Werror=format-security)
  # Branch protection has a different switch on each processor family.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
    list(APPEND launchwright_optional_flags -fstack-clash-protection -fcf-protection)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    list(APPEND launchwright_optional_flags -fstack-clash-protection -mbranch-protection=standard)
  else()
    list(APPEND launchwright_optional_flags -fstack-clash-protection)
  endif()
  foreach(flag IN LISTS launchwright_optional_flags)
    string(MAKE_C_IDENTIFIER "LAUNCHWRIGHT_HAS${flag}" flag_variable)
    check_cxx_compiler_flag(${flag} ${flag_variable})
    if(${flag_variable})
      list(APPEND launchwright_compile_flags ${flag})
    else()
      message(STATUS "Hardening flags: the compiler lacks ${flag}")
    endif()
  endforeach()
  set(launchwright_link_flags -Wl,-z,relro -Wl,-z,now)
  target_compile_options(launchwright_options INTERFACE ${launchwright_compile_flags})
  target_link_options(launchwright_options INTERFACE ${launchwright_link_flags})
  set(LAUNCHWRIGHT_HARDENED ON)
  list(JOIN launchwright_compile_flags " " launchwright_compile_text)
  list(JOIN launchwright_link_flags " " launchwright_link_text)
  message(STATUS "Hardening flags: ${launchwright_compile_text} ${launchwright_link_text}")
endif()
