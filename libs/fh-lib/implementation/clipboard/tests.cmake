# Clipboard synchronisation reaches the system clipboard through the
# platform layer.
target_link_libraries(fh-lib PUBLIC os-layer)

kovu_tests(fh_clipboard_tests LIBS fh-lib
  SOURCES ${FH_DIR}/clipboard_transport_test.cpp)
