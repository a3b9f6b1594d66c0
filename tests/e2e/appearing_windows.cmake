# Windows the client shows under the person's hand: the copy's dialog coming
# up while "Отключиться" or the disconnect question's "Да" is held down, and
# a double click on an overwrite question whose second click meets the next
# overwrite question. Without a window manager and under openbox.
foreach(mode bare openbox)
  kovu_python_test(far_hand_e2e_appearing_windows_${mode}
    SCRIPT appearing_windows_test.py
    ARGS ${FH_E2E_PROGRAMS} ${CMAKE_CURRENT_BINARY_DIR} ${mode}
    LABELS e2e
    TIMEOUT 900)
endforeach()
