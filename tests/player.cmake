# Tests of the timeline player: time notation, scenes, loading bar, syncs and scene variables.
plovnik_test(test_player test_player.cpp)
plovnik_test(test_playlist test_playlist.cpp)
