# Copies the Kelvoran.lv2 bundle into $KELVORAN_LV2_DIR, else ~/.lv2 of whoever runs it.
if(DEFINED ENV{KELVORAN_LV2_DIR} AND NOT "$ENV{KELVORAN_LV2_DIR}" STREQUAL "")
  set(target "$ENV{KELVORAN_LV2_DIR}")
else()
  set(target "$ENV{HOME}/.lv2")
endif()
file(REMOVE_RECURSE "${target}/Kelvoran.lv2")
file(COPY "${BUNDLE}" DESTINATION "${target}")
message(STATUS "Kelvoran.lv2 copied to ${target}")
