# The testbed load-order driver (see tests/support/testbed_driver.cmake). Included by this
# folder's build file and by the native helper build of the Windows tree.
add_testbed_driver(testbed_load_order_tests
  ${CMAKE_CURRENT_LIST_DIR}/chain_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testbed_load_order_test.cpp)
target_include_directories(testbed_load_order_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
