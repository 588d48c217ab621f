# add_testbed_driver(name sources...): a native program that runs the testbed (natively, or
# through Wine for the Windows build) and the native flood as child processes, made of the
# session support of this folder and the tests in sources. Included by tests/ and by the
# native helper build of the Windows tree (tests/integration/host).
function(add_testbed_driver name)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_executable(${name} ${dir}/driver_main.cpp ${dir}/child_process.cpp ${dir}/testbed_session.cpp ${ARGN})
  target_include_directories(${name} PRIVATE ${dir})
  target_link_libraries(${name} PRIVATE project_options GTest::gtest udp_socket)
endfunction()
