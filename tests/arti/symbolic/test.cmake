# One case moves 64 MiB over a link, which takes its time under the thread sanitizer or the emulator.
set_tests_properties(${target} PROPERTIES TIMEOUT 900 ENVIRONMENT QUORVIN_CASE_TIMEOUT=300)
