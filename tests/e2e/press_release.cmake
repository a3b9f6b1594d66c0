# Included by CMakeLists.txt beside it (FH_E2E_PROGRAMS comes from there).

# A press that the person never let go on the button: the question holds the
# keyboard, "Разрешить" (or the disconnect question's "Да") is held down,
# another program takes the keyboard focus (bare, under two stacking managers
# and under a tiling one: it focuses its window, or, under a manager, maps a
# new one the manager focuses) and the person lets go off the question;
# another program's sent release under a held press. Neither answers the
# question.
foreach(mode bare openbox metacity i3)
  kovu_python_test(far_hand_e2e_press_release_${mode}
    SCRIPT press_release_test.py
    ARGS ${FH_E2E_PROGRAMS} ${CMAKE_CURRENT_BINARY_DIR} ${mode}
    LABELS e2e
    TIMEOUT 900)
endforeach()

# The consent box and the connection dialog tiled by i3, which gives them the
# whole tile and keeps that size: their buttons act where they show, and
# blank space answers nothing.
kovu_python_test(far_hand_e2e_tiled_windows_i3
  SCRIPT tiled_windows_test.py
  ARGS ${FH_E2E_PROGRAMS} ${CMAKE_CURRENT_BINARY_DIR} i3
  LABELS e2e
  TIMEOUT 900)
