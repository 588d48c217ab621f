# The README's examples write names, versions and paths out as an operator sees them; each
# must be what packaging/metadata.env (given as -D definitions) makes of them.
file(READ ${README} readme)
set(expected
  "`${PACKAGE_NAME}-${PACKAGE_VERSION}-windows-x86.zip`"
  "`${PACKAGE_NAME}-${PACKAGE_VERSION}-linux-x86.tar.gz`"
  "\"Plugin\" { \"file\" \"addons/${QUENCHLINE_LIBRARY}\" }"
  "\"Plugin\" { \"file\" \"addons/${QUENCHLINE_LIBRARY}_i486.so\" }"
  "\"Metamod Plugin\" { \"alias\" \"${MIREWATCH_ALIAS}\" \"file\" \"addons/${MIREWATCH_ALIAS}/bin/${MIREWATCH_LIBRARY}\" }"
  "addons/${QUENCHLINE_LIBRARY}.dll "
  "addons/${QUENCHLINE_LIBRARY}_i486.so "
  "addons/${MIREWATCH_ALIAS}/bin/${MIREWATCH_LIBRARY}.dll "
  "addons/${MIREWATCH_ALIAS}/bin/${MIREWATCH_LIBRARY}_i486.so "
  "`plugin_load addons/${QUENCHLINE_LIBRARY}`"
  "`plugin_load addons/${QUENCHLINE_LIBRARY}_i486.so`"
  "`meta load addons/${MIREWATCH_ALIAS}/bin/${MIREWATCH_LIBRARY}`"
  "`\"${QUENCHLINE_NAME}, ${QUENCHLINE_URL}\"`"
  "Prints `Version:${QUENCHLINE_VERSION}`."
  "| `mire_version` | variable | ${MIREWATCH_VERSION} |"
  "`${QUENCHLINE_LOG_DIR}/log.txt`"
  "glibc ${LINUX_GLIBC_FLOOR} or newer"
  "`GLIBC_${LINUX_GLIBC_FLOOR}`")
set(missing 0)
foreach(text IN LISTS expected)
  string(FIND "${readme}" "${text}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "README.md does not say, as packaging/metadata.env has it: ${text}")
    set(missing 1)
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "README.md's examples differ from packaging/metadata.env")
endif()
