# QT Database records read and scored against the program's beat finder and delineator: for
# zm540vet-qtdb-eval and for the tests, whichever of bench/ and tests/ is built first.
include_guard(GLOBAL)
add_library(zm540_qtdb STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Qtdb.cpp ${CMAKE_CURRENT_LIST_DIR}/Qtdb.h
  ${CMAKE_CURRENT_LIST_DIR}/QtdbEvaluation.cpp ${CMAKE_CURRENT_LIST_DIR}/QtdbEvaluation.h)
target_include_directories(zm540_qtdb PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zm540_qtdb PUBLIC zm540_analysis)
