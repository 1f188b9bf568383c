# Tests of the menu modules.
plovnik_test(test_menu test_menu.cpp)
