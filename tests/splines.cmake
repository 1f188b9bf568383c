# Tests of the spline drawings, their embedded drawing and the spline editor.
plovnik_test(test_spline test_spline.cpp)
# The test sees the line strips the drawing code hands to the layer: the linker passes the code's
# drawBegin and drawVertex3f calls (C++ link names) through the test's recorders.
target_link_options(test_spline PRIVATE
    "LINKER:--wrap=_Z9drawBegin13DrawPrimitive,--wrap=_Z12drawVertex3ffff")
plovnik_test(test_splineEditor test_splineEditor.cpp)
# The saved drawing the editor test writes is kept as a seed of the editor's fuzzer.
target_compile_definitions(test_splineEditor PRIVATE
    DRAWING_SEED_DIR="${CMAKE_BINARY_DIR}/fuzz-seeds/fuzz_splineEditor")
# The checked-in embedded drawing is exactly what its generator writes.
if(TARGET makesplinedrawing)
    add_test(NAME test_splineDrawingSource
             COMMAND makesplinedrawing --check ${PROJECT_SOURCE_DIR}/src/splines/splineTestiData.inc)
endif()
# The drawing program, run as a person runs it.
plovnik_test(test_draw test_draw.cpp)
target_compile_definitions(test_draw PRIVATE PLOVNIK_DRAW_BINARY="$<TARGET_FILE:plovnik-draw>")
add_dependencies(test_draw plovnik-draw)
# The largest drawing the program takes runs on its own, with time for a slow machine: its two runs
# take as long as the rest of the program's tests together.
set_tests_properties(test_draw PROPERTIES
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=x11;GTEST_FILTER=-DrawLarge.*")
add_test(NAME test_draw_large COMMAND test_draw --gtest_filter=DrawLarge.*)
set_tests_properties(test_draw_large PROPERTIES WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} TIMEOUT 600
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=x11")
