# Under ThreadSanitizer a report fails the test; the suppressions cover only
# Qt's own libraries, which are not built with the sanitizer.
# die_after_fork=0: once a test had started child processes (the desktop
# tools, gio), ThreadSanitizer took the copy engine's next start of its
# threads for one in a forked child and ended the test.
set(launchwright_test_environment
    QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen_screen.json LC_ALL=C.UTF-8
    # No X11 display unless a test starts its own (Xvfb): a launch's log
    # must not depend on the desktop the tests happen to run on.
    DISPLAY=)
if(LAUNCHWRIGHT_TSAN)
  list(APPEND launchwright_test_environment
       "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0")
endif()

# launchwright_add_test(NAME SOURCES... LIBS... LABELS... [TIMEOUT s])
# One QtTest executable per file, run offscreen with a generous timeout, on a
# 1920x1080 screen that holds the window at its usual size (the offscreen
# platform's own screen is 800x600), and with a runtime folder of its own
# (support/runtime_dir.cpp, linked into each, sets it before main), never the
# user's.
function(launchwright_add_test name)
  cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  if(LAUNCHWRIGHT_TSAN)
    # ThreadSanitizer makes a run several times slower.
    math(EXPR arg_TIMEOUT "${arg_TIMEOUT} * 4")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} Qt6::Test launchwright_options launchwright_test_support
    launchwright_test_runtime_dir)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${arg_TIMEOUT}
    LABELS "${arg_LABELS}"
    ENVIRONMENT "${launchwright_test_environment}")
endfunction()
