# Tests of the post-processing effects, read back from the real window.
plovnik_test(test_glow test_glow.cpp)
plovnik_test(test_blur test_blur.cpp)
plovnik_test(test_postprocessText test_postprocessText.cpp)
# The effects in a window smaller than the screen whose picture fills only a centred viewport.
plovnik_test(test_effects_window test_effects_window.cpp)
# The player opens the show's font, and the text scatter reads its mask picture.
if(TARGET plovnik_data)
    add_dependencies(test_glow plovnik_data)
    add_dependencies(test_blur plovnik_data)
    add_dependencies(test_postprocessText plovnik_data)
    add_dependencies(test_effects_window plovnik_data)
endif()
