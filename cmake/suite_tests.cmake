# Read by CTest before it runs (a test include file, see tavio_discover_tests
# in tests/CMakeLists.txt): registers one test per GoogleTest suite of a test
# binary, named "<Suite>.*", run as `<binary> --gtest_filter=<Suite>.*`.
# Suites named Looks… or Review… are left to "<binary>.review". The listing is
# kept beside the binary and read again only when the binary is newer.
#
# Expects: _name (the binary's target), _exe (the binary), _dir (where it
# runs), _list (the kept listing), _env (the environment its tests run in).
if(NOT EXISTS "${_exe}")
  add_test("${_name}_NOT_BUILT" "${_exe}")
  return()
endif()
if(NOT EXISTS "${_list}" OR "${_exe}" IS_NEWER_THAN "${_list}")
  execute_process(COMMAND "${_exe}" --gtest_list_tests
                  WORKING_DIRECTORY "${_dir}" TIMEOUT 60
                  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    add_test("${_name}_LISTING_FAILED" "${_exe}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE ";" "\\;" _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    # A suite's line starts in the first column and ends its name with a
    # dot; a parameterised one is followed by "  # TypeParam = …".
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(_suite "${CMAKE_MATCH_1}")
      if(NOT _suite MATCHES "^(Looks|Review)")
        list(APPEND _suites "${_suite}")
      endif()
    endif()
  endforeach()
  file(WRITE "${_list}" "${_suites}")
endif()
file(READ "${_list}" _suites)
foreach(_suite IN LISTS _suites)
  add_test("${_suite}.*" "${_exe}" "--gtest_filter=${_suite}.*")
  set_tests_properties("${_suite}.*" PROPERTIES WORKING_DIRECTORY "${_dir}" ENVIRONMENT "${_env}")
endforeach()
