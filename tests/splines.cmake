# Tests of the spline drawings, their embedded drawing and the spline editor.
plovnik_test(test_spline test_spline.cpp)
plovnik_test(test_splineEditor test_splineEditor.cpp)
# The saved drawing the editor test writes is kept as a seed of the editor's fuzzer.
target_compile_definitions(test_splineEditor PRIVATE
    DRAWING_SEED_DIR="${CMAKE_BINARY_DIR}/fuzz-seeds/fuzz_splineEditor")
# The checked-in embedded drawing is exactly what its generator writes.
if(TARGET makesplinedrawing)
    add_test(NAME test_splineDrawingSource
             COMMAND makesplinedrawing --check ${PROJECT_SOURCE_DIR}/src/splines/splineTestiData.inc)
endif()
