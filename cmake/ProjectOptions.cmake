# Compiler and linker settings shared by every target of ours (not by GoogleTest).

add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wshadow -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports std::string concatenation at -O2 as overlapping copies (a known false
  # positive of its -Wrestrict); the warning stays on for every other compiler.
  target_compile_options(project_options INTERFACE -Wno-restrict)
endif()

if(ENABLE_SANITIZERS)
  # GCC's undefined-behaviour set leaves out float-to-int conversions that overflow.
  target_compile_options(project_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

if(WIN32)
  # The hosts load our DLLs without MinGW's runtime DLLs beside them: link those statically.
  target_link_options(project_options INTERFACE -static -static-libgcc -static-libstdc++)
  target_compile_definitions(project_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# Module code keeps every symbol to itself: only the C exports leave a module, so two
# modules carrying the same SDK code never bind to each other's copy.
add_library(module_options INTERFACE)
target_link_libraries(module_options INTERFACE project_options)
set_property(TARGET module_options PROPERTY INTERFACE_CXX_VISIBILITY_PRESET hidden)
target_compile_options(module_options INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden)
if(NOT WIN32)
  target_link_options(module_options INTERFACE -Wl,--no-undefined)
endif()

# Makes a loadable module library: no "lib" prefix, as the loaders expect.
function(add_module_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE module_options)
endfunction()
