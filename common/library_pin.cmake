# The library pin of library_pin.h, compiled into each module that takes over the receive
# slot: it must pin the module it lies in. LIBRARY_PIN_SOURCES is the part that decides;
# LIBRARY_PIN_SYSTEM_SOURCES asks the system, and a test may link a seam in its place.
set(LIBRARY_PIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_pin.cpp)
if(WIN32)
  set(LIBRARY_PIN_SYSTEM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_pin_windows.cpp)
  set(LIBRARY_PIN_LIBS "")
else()
  set(LIBRARY_PIN_SYSTEM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/library_pin_linux.cpp)
  set(LIBRARY_PIN_LIBS ${CMAKE_DL_LIBS})
endif()
