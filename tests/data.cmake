# Tests of the data modules.
if(TARGET plovnik_data)
    plovnik_test(test_data test_data.cpp)
    target_compile_definitions(test_data PRIVATE
        MAKEPICTURES_BINARY="$<TARGET_FILE:makepictures>"
        MAKEMUSIC_BINARY="$<TARGET_FILE:makemusic>"
        GOTHIC_FONT="${PLOVNIK_GOTHIC_FONT}"
        SERIF_FONT="${PLOVNIK_SERIF_FONT}"
        SANS_FONT="${PLOVNIK_SANS_FONT}")
    # The tests read the files the build generates into data/.
    add_dependencies(test_data plovnik_data)
endif()
