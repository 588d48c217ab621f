# The integration drivers: native programs that run the testbed (natively, or through Wine
# for the Windows build) and the native flood as child processes. Included by this
# folder's build file and by the native helper build of the Windows tree.

# add_testbed_driver(name sources...): a driver made of the session support and the tests
# in sources.
function(add_testbed_driver name)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_executable(${name} ${dir}/driver_main.cpp ${dir}/child_process.cpp ${dir}/testbed_session.cpp ${ARGN})
  target_include_directories(${name} PRIVATE ${dir})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest udp_socket)
endfunction()

add_testbed_driver(testbed_integration_tests ${CMAKE_CURRENT_LIST_DIR}/testbed_integration_test.cpp)
