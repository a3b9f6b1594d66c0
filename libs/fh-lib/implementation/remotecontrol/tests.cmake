# Screen streaming and remote input. The library's platform calls go through
# libs/os-layer; the encoder is OpenH264 with libyuv's pixel conversion.
pkg_check_modules(FH_OPENH264 REQUIRED IMPORTED_TARGET openh264)
find_library(FH_LIBYUV yuv REQUIRED)
target_link_libraries(fh-lib PUBLIC os-layer PkgConfig::FH_OPENH264 ${FH_LIBYUV})

# FFmpeg's decoder checks the encoded stream (test only).
pkg_check_modules(FH_AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)

kovu_tests(fh_remotecontrol_tests LIBS fh-lib os-layer-testing LABELS unit tsan
  SOURCES
    ${FH_DIR}/stream_pacing_test.cpp
    ${FH_DIR}/stream_controller_test.cpp
    ${FH_DIR}/input_emulation_test.cpp
    ${FH_DIR}/session_controllers_test.cpp)
kovu_tests(fh_encoder_tests LIBS fh-lib PkgConfig::FH_AVCODEC LABELS unit interop
  SOURCES ${FH_DIR}/video_encoder_test.cpp)
# The same controllers on a private Xvfb server each (real pointer, keys,
# capture and cursor).
kovu_tests(fh_remotecontrol_x11_tests LIBS fh-lib os-layer-testing PkgConfig::FH_AVCODEC LABELS unit x11
  SOURCES ${FH_DIR}/desktop_x11_test.cpp)
target_compile_definitions(fh_remotecontrol_x11_tests PRIVATE
  FH_CLICK_COUNT_WINDOW="${FH_DIR}/testing/click_count_window.py")
