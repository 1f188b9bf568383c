# Tests of the runtime core (clock, window, input, diagnostics), the view set-up and the program.
plovnik_test(test_timer test_timer.cpp)
plovnik_test(test_window test_window.cpp)
plovnik_test(test_input test_input.cpp)
plovnik_test(test_debug test_debug.cpp)
plovnik_test(test_graphics test_graphics.cpp)
plovnik_test(test_main test_main.cpp)
plovnik_test(test_bench test_bench.cpp)
# The show's bad data test copies the data folder.
if(TARGET plovnik_data)
    add_dependencies(test_main plovnik_data)
endif()
# Every program's --help and refusals, the showcase's start past its end, no display, and the
# install into a scratch prefix (which needs every installed program built).
foreach(program plovnik-showcase plovnik-draw plovnik-capture plovnik-bench plovnik-calc)
    string(TOUPPER ${program} name)
    string(REPLACE "-" "_" name ${name})
    target_compile_definitions(test_main PRIVATE ${name}_BINARY="$<TARGET_FILE:${program}>")
    add_dependencies(test_main ${program})
endforeach()
target_compile_definitions(test_main PRIVATE PLOVNIK_CMAKE_COMMAND="${CMAKE_COMMAND}"
    PLOVNIK_BINARY_DIR="${PROJECT_BINARY_DIR}")
# The one way public calls fail, across the modules that read files (pictures, font, music, drawings).
plovnik_test(test_errors test_errors.cpp)
