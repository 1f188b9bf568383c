# Tests of the menu modules.
