# Copies Kelvoran.clap into $KELVORAN_CLAP_DIR, else ~/.clap of whoever runs it.
if(DEFINED ENV{KELVORAN_CLAP_DIR} AND NOT "$ENV{KELVORAN_CLAP_DIR}" STREQUAL "")
  set(target "$ENV{KELVORAN_CLAP_DIR}")
else()
  set(target "$ENV{HOME}/.clap")
endif()
file(MAKE_DIRECTORY "${target}")
file(COPY "${LIBRARY}" DESTINATION "${target}")
message(STATUS "Kelvoran.clap copied to ${target}")
