# This host finds the library at run time.
set_target_properties(${target} PROPERTIES LINK_LIBRARIES "quorvin_peers;quorvin_harness")
add_dependencies(${target} Quorvin)
set_tests_properties(${target} PROPERTIES ENVIRONMENT QUORVIN_CASE_TIMEOUT=180)
