kovu_tests(fh_messages_tests LIBS fh-lib SOURCES ${FH_DIR}/peer_serialization_test.cpp)
