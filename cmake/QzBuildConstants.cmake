# The build constants shared by all deliverables (one value each for the whole package).
set(QZ_VENDOR_COMMAND_PREFIX "com.quorvane.printer" CACHE STRING "Prefix of the driver's CUPS command names")
set(QZ_PRINT_SETTINGS_KEY_PREFIX "com.quorvane.printer.setting." CACHE STRING "Prefix of the driver's print-settings keys")
set(QZ_SNMP_ENTERPRISE_NUMBER "742" CACHE STRING "The printer maker's SNMP private enterprise number")
# The driver's data folder (definitions, strings, property lists) under the install prefix chosen
# at configure time; the programs and the installed PPD name it by its absolute path.
set(QZ_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/quorvane-driver" CACHE PATH "Installed resources folder")
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildconstants.h.in
               ${PROJECT_BINARY_DIR}/generated/qz/buildconstants.h @ONLY)
