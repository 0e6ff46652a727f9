# What a host needs: the library, its headers, a CMake package with the target Quorvin::Quorvin, and a pkg-config file.
# The installed tree may be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS Quorvin EXPORT Quorvin INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/quorvin TYPE INCLUDE)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvin)
install(EXPORT Quorvin FILE QuorvinConfig.cmake NAMESPACE Quorvin:: DESTINATION ${package_dir})
write_basic_package_version_file(QuorvinConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorvinConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH pc_to_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/quorvin.pc.in quorvin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
