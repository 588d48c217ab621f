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
# modules carrying the same SDK code never bind to each other's copy. It uses no
# exceptions, so a module carries none of the exception runtime.
add_library(module_options INTERFACE)
target_link_libraries(module_options INTERFACE project_options)
set_property(TARGET module_options PROPERTY INTERFACE_CXX_VISIBILITY_PRESET hidden)
target_compile_options(module_options INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions)
# The shipped 32-bit Linux modules load on the oldest C library the engine itself loads
# on: the C library calls that a newer glibc re-versioned are bound to their oldest
# versions (common/glibc_floor_linux.h).
set(LINUX_MODULE_PINS OFF)
if(NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(LINUX_MODULE_PINS ON)
  target_compile_options(module_options INTERFACE "SHELL:-include ${PROJECT_SOURCE_DIR}/common/glibc_floor_linux.h")
endif()

# On Windows, every target that links module_options is compiled, and linked if it is a
# library, by MODULE_CXX_COMPILER when the toolchain names one (cmake/mingw-i686.cmake): run
# once the whole tree is defined, through the launcher cmake/module-compiler.sh.
function(build_module_code_with_module_compiler directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(libraries AND "module_options" IN_LIST libraries)
      set(launcher ${PROJECT_SOURCE_DIR}/cmake/module-compiler.sh ${MODULE_CXX_COMPILER_PATH})
      set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${launcher})
      set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${launcher})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    build_module_code_with_module_compiler(${subdirectory})
  endforeach()
endfunction()
if(WIN32 AND MODULE_CXX_COMPILER)
  find_program(MODULE_CXX_COMPILER_PATH ${MODULE_CXX_COMPILER} REQUIRED)
  cmake_language(DEFER CALL build_module_code_with_module_compiler ${PROJECT_SOURCE_DIR})
endif()

# Gives a library of the platform or a module the file name the real loaders expect:
# <name>.dll on Windows; <name>_i486.so on Linux, without a SONAME, as the engine's own
# tier0_i486.so and vstdlib_i486.so have none. A library without a SONAME is imported by
# the name it was linked under, so what links it gets the bare file name in DT_NEEDED.
# It carries no run path either: on a server it must bind to the libraries in the
# server's bin folder (found through the engine's library path, or already in memory),
# never to a copy of ours.
function(set_platform_library_name name)
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(NOT WIN32)
    set_target_properties(${name} PROPERTIES SUFFIX "_i486.so" NO_SONAME ON SKIP_BUILD_RPATH ON)
  endif()
endfunction()

# Makes a loadable module library; on Linux with its own heap operators (common/: module_heap).
function(add_module_library name)
  add_library(${name} SHARED ${ARGN})
  set_platform_library_name(${name})
  target_link_libraries(${name} PRIVATE module_options)
  if(WIN32)
    # The PE header asks for no Windows newer than XP (NT 5.1), where the hosts of the
    # engine's era run (tests/dll_tables holds the imports to it).
    target_link_options(${name} PRIVATE
      -Wl,--major-os-version,5,--minor-os-version,1,--major-subsystem-version,5,--minor-subsystem-version,1)
  else()
    # A dedicated server brings its own, older C++ runtime into the process: a module
    # carries what it needs of the C++ runtime it was built with, hidden, and needs only the
    # system's C library. Only the module's own link: a program that links a module's parts
    # (a test, a fuzzer) keeps its runtimes, the sanitizers' among them, visible to the
    # libraries it loads.
    # Both symbol hash tables: a loader before glibc 2.5 reads only the classic one, the one
    # the engine's own libraries carry (tests/elf_tables lists what else an old loader refuses).
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL -Wl,--hash-style=both)
    # Every symbol a module needs is bound at its link, except under clang's sanitizers,
    # which leave their runtime (and the fuzzer's coverage hooks) to the program that loads it.
    if(NOT (ENABLE_SANITIZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    if(LINUX_MODULE_PINS)
      # dlopen and dladdr at their old versions lie in libdl.so.2 before glibc 2.34; since
      # then that file is empty, so only a link that keeps it whatever it holds names it.
      target_link_options(${name} PRIVATE -Wl,--push-state,--no-as-needed,-l:libdl.so.2,--pop-state)
    endif()
    target_link_libraries(${name} PRIVATE module_heap)
  endif()
endfunction()
