# The integration driver (see tests/support/testbed_driver.cmake). Included by this
# folder's build file and by the native helper build of the Windows tree.
add_testbed_driver(testbed_integration_tests ${CMAKE_CURRENT_LIST_DIR}/testbed_integration_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attack_mode_testbed_test.cpp)
