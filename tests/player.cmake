# Tests of the timeline player: time notation, scenes, loading bar, syncs and scene variables.
plovnik_test(test_player test_player.cpp)
plovnik_test(test_playlist test_playlist.cpp)
plovnik_test(test_showcase test_showcase.cpp)
target_compile_definitions(test_showcase PRIVATE PLOVNIK_SHOWCASE_BINARY="$<TARGET_FILE:plovnik-showcase>")
add_dependencies(test_showcase plovnik-showcase)
if(TARGET plovnik_data)
    add_dependencies(test_showcase plovnik_data)
endif()
