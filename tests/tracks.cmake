# Tests of the sync tracks, their files and the editors' protocol.
plovnik_test(test_track test_track.cpp)
plovnik_test(test_trackFile test_trackFile.cpp)
plovnik_test(test_rocket test_rocket.cpp)
plovnik_test(test_editorLink test_editorLink.cpp)
plovnik_test(test_rowMap test_rowMap.cpp)
