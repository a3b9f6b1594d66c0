# Clipboard synchronisation reaches the system clipboard through the
# platform layer.
target_link_libraries(fh-lib PUBLIC os-layer)

kovu_tests(fh_clipboard_tests LIBS fh-lib LABELS unit tsan
  SOURCES ${FH_DIR}/clipboard_transport_test.cpp ${FH_DIR}/clipboard_controller_test.cpp)

# The chunk stream checked against Python's zlib.
add_executable(fh_clipboard_chunks_probe ${FH_DIR}/clipboard_chunks_probe.cpp)
target_link_libraries(fh_clipboard_chunks_probe PRIVATE fh-lib)
add_test(NAME fh_clipboard_chunks_interop
  COMMAND ${Python3_EXECUTABLE} ${FH_DIR}/clipboard_chunks_interop_test.py $<TARGET_FILE:fh_clipboard_chunks_probe>)
set_tests_properties(fh_clipboard_chunks_interop PROPERTIES LABELS interop TIMEOUT 120)

# The promise keeper's hand-over between threads and the polling thread.
kovu_tests(fh_clipboard_thread_tests LIBS fh-lib LABELS unit tsan
  SOURCES ${FH_DIR}/clipboard_pasteboard_test.cpp)

# On a private Xvfb with xclip as the other program.
kovu_tests(fh_clipboard_x11_tests LIBS fh-lib os-layer-testing LABELS unit x11 tsan
  SOURCES ${FH_DIR}/clipboard_x11_test.cpp)

# The operator's chunk sequences and the local file lists, fuzzed.
kovu_fuzz(fh_clipboard_transport_fuzz SOURCES ${FH_DIR}/fuzz/clipboard_transport_fuzzer.cpp LIBS fh-lib
  ITERATIONS 20000)
