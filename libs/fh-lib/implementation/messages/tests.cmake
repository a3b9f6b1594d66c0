kovu_tests(fh_messages_tests LIBS fh-lib SOURCES ${FH_DIR}/peer_serialization_test.cpp)

# The records checked against an independent struct model in Python.
add_executable(peer_codec_probe ${FH_DIR}/peer_codec_probe.cpp)
target_link_libraries(peer_codec_probe PRIVATE fh-lib)
kovu_python_test(peer_codec_check SCRIPT ${FH_REL}/peer_codec_check.py
  ARGS $<TARGET_FILE:peer_codec_probe> TIMEOUT 120)

# The decoder against mutated records (see fuzz/peer_records_fuzzer.cpp).
kovu_fuzz(peer_records_fuzzer SOURCES ${FH_DIR}/fuzz/peer_records_fuzzer.cpp LIBS fh-lib ITERATIONS 20000)
