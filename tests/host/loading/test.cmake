set_tests_properties(${target} PROPERTIES ENVIRONMENT QUORVIN_CASE_TIMEOUT=180)
add_dependencies(${target} Quorvin)
