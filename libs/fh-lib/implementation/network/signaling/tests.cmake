# The JSON form checked against Python's json module.
add_executable(signaling_codec_probe ${FH_DIR}/signaling_codec_probe.cpp)
target_link_libraries(signaling_codec_probe PRIVATE fh-lib)
kovu_python_test(signaling_codec_check SCRIPT ${FH_REL}/signaling_codec_check.py
  ARGS $<TARGET_FILE:signaling_codec_probe> TIMEOUT 120)

# The signaling client and the first stages against the local signaling
# server on 127.0.0.1.
kovu_tests(fh_signaling_tests LIBS fh-lib LABELS e2e
  SOURCES
    ${FH_DIR}/fh_server_test.cpp
    ${FH_DIR}/rtc_web_socket_connection_test.cpp
    ${FH_DIR}/../stages/server_stages_test.cpp)
target_compile_definitions(fh_signaling_tests PRIVATE SIGNALING_SERVER_PATH="$<TARGET_FILE:signaling-server>")
add_dependencies(fh_signaling_tests signaling-server)

# The processor's held frames against a fake connection.
kovu_tests(fh_connection_processor_tests LIBS fh-lib SOURCES ${FH_DIR}/connection_processor_test.cpp)
