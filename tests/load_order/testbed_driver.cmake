# The testbed load-order driver: a native program that runs the testbed (natively, or
# through Wine for the Windows build) and the native flood as child processes, with the
# integration tests' session support. Included by this folder's build file and by the
# native helper build of the Windows tree.
set(INTEGRATION_DIR ${CMAKE_CURRENT_LIST_DIR}/../integration)
add_executable(testbed_load_order_tests
  ${INTEGRATION_DIR}/driver_main.cpp
  ${INTEGRATION_DIR}/child_process.cpp
  ${INTEGRATION_DIR}/testbed_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chain_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testbed_load_order_test.cpp)
target_include_directories(testbed_load_order_tests PRIVATE ${INTEGRATION_DIR} ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(testbed_load_order_tests PRIVATE project_options GTest::gtest udp_socket)
