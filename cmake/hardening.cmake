# Debian's hardening for every optimised build: the stack protector,
# _FORTIFY_SOURCE, format-string checks, full RELRO and immediate binding, with
# the flags dpkg-buildflags gives on this system. The tested build and the
# package are then the same programs, and hardening-check can prove it on the
# package the tests build.
#
# _FORTIFY_SOURCE works only with optimisation (and warns without it), and it
# gets in the way of the sanitizers' own checks, so Debug and sanitizer builds
# go without. dpkg-buildflags' own -g and -O2 are left out: the build type
# chooses those.
#
# _FORTIFY_SOURCE is raised from Debian 12's level 2 to 3 where the compiler
# has it (GCC 12): level 2 checks only buffers whose size is known while
# compiling, and this program's buffers (QByteArray, std::vector) never are,
# so it would check no call at all; level 3 also checks sizes known at run
# time.
option(LAUNCHWRIGHT_HARDENING "Build optimised programs with Debian's hardening flags (dpkg-buildflags)" ON)
set(LAUNCHWRIGHT_HARDENED OFF)

find_program(LAUNCHWRIGHT_DPKG_BUILDFLAGS dpkg-buildflags)
string(TOUPPER "${CMAKE_BUILD_TYPE}" launchwright_build_type)
if(NOT LAUNCHWRIGHT_HARDENING OR LAUNCHWRIGHT_SANITIZE OR LAUNCHWRIGHT_FUZZ)
  # Asked for, or a sanitizer build: nothing to say.
elseif(NOT launchwright_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  message(STATUS "Hardening flags: off for build type '${CMAKE_BUILD_TYPE}', which does not optimise")
elseif(NOT LAUNCHWRIGHT_DPKG_BUILDFLAGS)
  message(STATUS "Hardening flags: off, dpkg-buildflags not found (package dpkg-dev)")
else()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
              ${LAUNCHWRIGHT_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE launchwright_flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(launchwright_flags UNIX_COMMAND "${launchwright_flags}")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
      list(TRANSFORM launchwright_flags REPLACE "^-D_FORTIFY_SOURCE=2$" "-D_FORTIFY_SOURCE=3")
    endif()
    if(kind STREQUAL "LDFLAGS")
      target_link_options(launchwright_options INTERFACE ${launchwright_flags})
    else()
      target_compile_options(launchwright_options INTERFACE ${launchwright_flags})
    endif()
    list(APPEND launchwright_hardening_flags ${launchwright_flags})
  endforeach()
  set(LAUNCHWRIGHT_HARDENED ON)
  list(JOIN launchwright_hardening_flags " " launchwright_hardening_flags)
  message(STATUS "Hardening flags: ${launchwright_hardening_flags}")
endif()
