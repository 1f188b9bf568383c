# Tests of the render modules.
plovnik_test(test_image test_image.cpp)
# The PNG fixtures the test writes are kept as the seed corpus of the PNG fuzzer.
target_compile_definitions(test_image PRIVATE PNG_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fuzz-seeds/fuzz_png")
plovnik_test(test_font test_font.cpp)
# A damaged font in a copy of the data folder, as the capture tool draws with it.
target_compile_definitions(test_font PRIVATE PLOVNIK_CAPTURE_BINARY="$<TARGET_FILE:plovnik-capture>")
add_dependencies(test_font plovnik-capture)
if(TARGET plovnik_data)
    add_dependencies(test_font plovnik_data) # the show's font and pictures
endif()
plovnik_test(test_gl test_gl.cpp)
plovnik_test(test_datatypes test_datatypes.cpp)
plovnik_test(test_general test_general.cpp)
plovnik_test(test_insertsort test_insertsort.cpp)
plovnik_test(test_io test_io.cpp)
# The data folder and named pipes in it, as the programs meet them.
target_compile_definitions(test_io PRIVATE PLOVNIK_CAPTURE_BINARY="$<TARGET_FILE:plovnik-capture>"
    PLOVNIK_SHOWCASE_BINARY="$<TARGET_FILE:plovnik-showcase>")
add_dependencies(test_io plovnik-capture plovnik-showcase)
plovnik_test(test_draw_layer test_draw_layer.cpp)
# The web page's font reader, compiled for the desktop under other names, against SDL_ttf.
plovnik_test(test_ttfWeb test_ttfWeb.cpp)
plovnik_add_web_font(test_ttfWeb)
if(TARGET plovnik_data)
    add_dependencies(test_ttfWeb plovnik_data)
endif()
