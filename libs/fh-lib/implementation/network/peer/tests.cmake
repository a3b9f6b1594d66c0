# The video track wrapper (the rest of the peer's tests are declared by their
# own files' owners).
kovu_tests(fh_video_track_tests LIBS fh-lib SOURCES ${FH_DIR}/rtc_video_track_test.cpp)
