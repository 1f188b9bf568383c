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
