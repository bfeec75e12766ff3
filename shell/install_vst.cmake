# Copies the plug-in into a VST folder when the install-vst target runs, so the folder is
# the one of whoever installs, not of whoever configured the build:
# $KELVORAN_VST_DIR at install time, else the folder configured with -DKELVORAN_VST_DIR,
# else ~/.vst of the current $HOME.
if(DEFINED ENV{KELVORAN_VST_DIR} AND NOT "$ENV{KELVORAN_VST_DIR}" STREQUAL "")
  set(folder "$ENV{KELVORAN_VST_DIR}")
elseif(NOT "${CONFIGURED_DIR}" STREQUAL "")
  set(folder "${CONFIGURED_DIR}")
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
  set(folder "$ENV{HOME}/.vst")
else()
  message(FATAL_ERROR "HOME is not set: give the folder with KELVORAN_VST_DIR=/some/folder")
endif()
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${LIBRARY}" "${folder}/Kelvoran.so"
                RESULT_VARIABLE failed ERROR_VARIABLE reason)
if(failed)
  message(FATAL_ERROR "cannot copy Kelvoran.so into ${folder}: ${reason}")
endif()
message(STATUS "Installed Kelvoran.so into ${folder}")
