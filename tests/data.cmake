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

# The frame comparer of scripts/compare_pictures.sh, on small frames the test writes.
if(TARGET comparepictures)
    plovnik_test(test_comparepictures test_comparepictures.cpp)
    target_compile_definitions(test_comparepictures PRIVATE COMPAREPICTURES_BINARY="$<TARGET_FILE:comparepictures>")
    add_dependencies(test_comparepictures comparepictures)
    target_link_libraries(test_comparepictures PRIVATE z) # crc32, to write a PNG header by hand
endif()
