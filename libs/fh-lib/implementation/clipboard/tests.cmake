# Clipboard synchronisation reaches the system clipboard through the
# platform layer.
target_link_libraries(fh-lib PUBLIC os-layer)
