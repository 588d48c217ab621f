# The robustness driver (see tests/support/testbed_driver.cmake). Included by this folder's build file and by the native helper
# build of the Windows tree (tests/integration/host).
add_testbed_driver(testbed_robustness_tests
  ${CMAKE_CURRENT_LIST_DIR}/access_rule_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flood_budget_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_memory_test.cpp)
