if(QUORVIN_SANITIZE)
    set(host_options -fsanitize=${QUORVIN_SANITIZE})
endif()
file(GLOB host_inputs CONFIGURE_DEPENDS include/quorvin/*.h examples/Demo* cmake/Install.cmake cmake/quorvin.pc.in
     ${folder}/build-hosts ${folder}/project/*)
set(last_host ${PROJECT_BINARY_DIR}/installed/bin/ClassHost${CMAKE_EXECUTABLE_SUFFIX})
add_custom_command(OUTPUT ${last_host} DEPENDS Quorvin ${host_inputs} VERBATIM
                   COMMAND ${PROJECT_SOURCE_DIR}/${folder}/build-hosts ${PROJECT_BINARY_DIR} ${CMAKE_C_COMPILER}
                           ${CMAKE_CXX_COMPILER} ${CMAKE_SYSTEM_NAME} ${host_options})
add_custom_target(installed_hosts DEPENDS ${last_host})
add_dependencies(${target} installed_hosts)
