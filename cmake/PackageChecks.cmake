# Read by CPack as it starts (CPACK_PROJECT_CONFIG_FILE): a Debian package
# names a maintainer who can be reached, so none is made without one.
if(NOT CPACK_CORVANE_MAINTAINER)
  message(FATAL_ERROR "No package is made without its maintainer: configure the build with "
                      "-DCORVANE_PACKAGE_MAINTAINER=\"Name <address>\" (README, Install), then run cpack again.")
endif()
