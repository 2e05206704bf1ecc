# launchwright_add_test(NAME SOURCES... LIBS... LABELS... [TIMEOUT s])
# One QtTest executable per file, run offscreen with a generous timeout, on a
# 1920x1080 screen that holds the window at its usual size (the offscreen
# platform's own screen is 800x600), and with a runtime folder of its own.
function(launchwright_add_test name)
  cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} Qt6::Test launchwright_options launchwright_test_support
    launchwright_test_runtime_dir)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${arg_TIMEOUT}
    LABELS "${arg_LABELS}"
    ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen_screen.json;LC_ALL=C.UTF-8")
endfunction()
