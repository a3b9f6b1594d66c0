# File transfer: helpers, file objects, sync, sending, receiving, and a
# sending and a receiving side joined through the peer codec.
target_link_libraries(fh-lib PUBLIC os-layer-shell)
kovu_tests(fh_files_tests LIBS fh-lib
  SOURCES
    ${FH_DIR}/fs_helpers_test.cpp
    ${FH_DIR}/file_sender_test.cpp
    ${FH_DIR}/log_collection_test.cpp
    ${FH_DIR}/receiving_pipeline_test.cpp)
kovu_tests(fh_files_thread_tests LIBS fh-lib LABELS unit tsan
  SOURCES
    ${FH_DIR}/processing_sync_test.cpp
    ${FH_DIR}/transfer_test.cpp)
target_compile_definitions(fh_files_thread_tests PRIVATE FH_FILES_DIR="${FH_DIR}" FH_PYTHON="${Python3_EXECUTABLE}")
# The transfer dialog in a headless interface context.
kovu_tests(fh_files_dialog_tests LIBS fh-lib SOURCES ${FH_DIR}/file_copy_dialog_test.cpp)
# The file manager's folder on a private Xvfb server.
kovu_tests(fh_files_x11_tests LIBS fh-lib os-layer-testing LABELS unit x11 SOURCES ${FH_DIR}/explorer_directory_test.cpp)
