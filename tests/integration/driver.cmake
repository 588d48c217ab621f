# The integration driver: a native program that runs the testbed (natively, or through
# Wine for the Windows build) and the native flood as child processes. Included by this
# folder's build file and by the native helper build of the Windows tree.
add_executable(testbed_integration_tests
  ${CMAKE_CURRENT_LIST_DIR}/driver_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testbed_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testbed_integration_test.cpp)
target_link_libraries(testbed_integration_tests PRIVATE project_options GTest::gtest udp_socket)
