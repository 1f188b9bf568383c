# Tests of the sound modules.
plovnik_test(test_sound test_sound.cpp)
