# The client's connection road end to end, without a window: the network
# controller against the local signaling server and an operator pipeline on
# 127.0.0.1, inside a loopback-only network namespace where the machine
# allows one. The cases of a suite share one process, as a client that serves
# one operator after another does.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/libs/rtc/loopback_namespace.sh")
kovu_tests(fh_connection_tests LIBS fh-lib LABELS e2e
  SOURCES ${FH_DIR}/client_network_test.cpp ${FH_DIR}/../stages/client_stages_test.cpp)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
target_compile_definitions(fh_connection_tests PRIVATE SIGNALING_SERVER_PATH="$<TARGET_FILE:signaling-server>"
  OPERATOR_PATH="$<TARGET_FILE:operator>")
add_dependencies(fh_connection_tests signaling-server operator)
