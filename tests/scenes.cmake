# Tests of the show's scenes and shared effects, with the show's data files.
plovnik_test(test_scenes test_scenes.cpp)
if(TARGET plovnik_data)
    add_dependencies(test_scenes plovnik_data)
endif()

plovnik_test(test_capture test_capture.cpp)
target_compile_definitions(test_capture PRIVATE PLOVNIK_CAPTURE_BINARY="$<TARGET_FILE:plovnik-capture>")
add_dependencies(test_capture plovnik-capture)
if(TARGET plovnik_data)
    add_dependencies(test_capture plovnik_data)
endif()

# The background scene in the show's window, and again in a window smaller than its passes.
plovnik_test(test_background test_background.cpp)
plovnik_test(test_background_small test_background.cpp)
target_compile_definitions(test_background_small PRIVATE BACKGROUND_WINDOW_WIDTH=400 BACKGROUND_WINDOW_HEIGHT=300)
