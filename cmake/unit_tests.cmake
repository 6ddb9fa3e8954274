# A unit test program that needs no display: one ctest test a test case, labelled `unit` (what
# the Debian package's build runs, on whatever processor builds it). Built for another processor,
# the whole program is one test instead, so that qemu-user starts once for it rather than once
# to list its cases and once for each.
# Each joins the target `unit_tests`, which builds them all and nothing else.
if(NOT TARGET unit_tests)
  add_custom_target(unit_tests)
endif()
function(orvanto_unit_tests target)
  add_dependencies(unit_tests ${target})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES LABELS unit)
  else()
    gtest_discover_tests(${target} PROPERTIES LABELS unit)
  endif()
endfunction()
