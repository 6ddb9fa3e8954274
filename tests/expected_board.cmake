# Prints the boards the engine computes, so the GUI tests never carry hand-written pictures, and
# answers what the program's own code makes of a field's text, a board size or the memory room.
# Needs only the engine, the number fields and the system probes: the installed package's test
# builds it from a display-free tree.
add_executable(expected_board ${CMAKE_CURRENT_LIST_DIR}/expected_board.cpp)
target_link_libraries(expected_board PRIVATE life fields host orvanto_warnings)
