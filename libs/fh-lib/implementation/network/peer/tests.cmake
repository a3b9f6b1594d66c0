# The video track wrapper.
kovu_tests(fh_video_track_tests LIBS fh-lib SOURCES ${FH_DIR}/rtc_video_track_test.cpp)

# The peer, its data channels and their endpoints: unit cases, a pair of
# peers that connect through the local signaling server on 127.0.0.1, and an
# operator that floods the video track its offer sends; inside a
# loopback-only network namespace where the machine allows one.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/libs/rtc/loopback_namespace.sh")
kovu_tests(fh_peer_tests LIBS fh-lib LABELS unit tsan
  SOURCES
    ${FH_DIR}/rtc_peer_connection_test.cpp
    ${FH_DIR}/fh_peer_test.cpp
    ${FH_DIR}/received_video_flood_test.cpp)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
target_compile_definitions(fh_peer_tests PRIVATE SIGNALING_SERVER_PATH="$<TARGET_FILE:signaling-server>")
add_dependencies(fh_peer_tests signaling-server)

# The video track against the aiortc operator (an independent receiver that
# decodes the frames), on 127.0.0.1 inside a loopback-only network namespace
# where the machine allows one.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/libs/rtc/loopback_namespace.sh")
kovu_tests(fh_peer_video_tests LIBS fh-lib LABELS interop SOURCES ${FH_DIR}/fh_peer_video_test.cpp)
unset(CMAKE_CROSSCOMPILING_EMULATOR)
target_compile_definitions(fh_peer_video_tests PRIVATE SIGNALING_SERVER_PATH="$<TARGET_FILE:signaling-server>"
  AIORTC_OPERATOR_SCRIPT="${CMAKE_SOURCE_DIR}/tools/aiortc-operator/aiortc_operator.py"
  H264_FRAMES_SCRIPT="${CMAKE_SOURCE_DIR}/libs/rtc/interop/h264_frames.py"
  AIORTC_VIDEO_SENDER_SCRIPT="${CMAKE_SOURCE_DIR}/libs/rtc/interop/aiortc_video_sender.py")
add_dependencies(fh_peer_video_tests signaling-server)
