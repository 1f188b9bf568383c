# The engine installed into a scratch prefix (library, public headers, CMake and pkg-config
# packages), and the minimal example built against it with each and captured; needs every installed
# program built, as cmake --install does.
set(PLOVNIK_EXAMPLE_LINK_FLAGS "")
set(PLOVNIK_EXAMPLE_PRELOAD "")
if(PLOVNIK_SANITIZE)
    set(PLOVNIK_EXAMPLE_LINK_FLAGS "-fsanitize=address,undefined")
    # As for the programs the other tests start: Mesa's driver stays loaded to the end.
    if(PLOVNIK_SWRAST_DRIVER AND EXISTS "${PLOVNIK_ASAN_LIBRARY}")
        set(PLOVNIK_EXAMPLE_PRELOAD "${PLOVNIK_ASAN_LIBRARY} ${PLOVNIK_SWRAST_DRIVER}")
    endif()
endif()
add_test(NAME install_example
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/test_install.py --cmake ${CMAKE_COMMAND}
        --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR} --generator ${CMAKE_GENERATOR}
        --make ${CMAKE_MAKE_PROGRAM} --cxx ${CMAKE_CXX_COMPILER} --pkg-config ${PKG_CONFIG_EXECUTABLE}
        --link-flags=${PLOVNIK_EXAMPLE_LINK_FLAGS} "--preload=${PLOVNIK_EXAMPLE_PRELOAD}")
set_tests_properties(install_example PROPERTIES TIMEOUT 1200
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=x11")
