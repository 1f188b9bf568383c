# Tests of the expression evaluator and of the calculator built on it.
plovnik_test(test_expr test_expr.cpp)
target_compile_definitions(test_expr PRIVATE PLOVNIK_CALC_BINARY="$<TARGET_FILE:plovnik-calc>")
add_dependencies(test_expr plovnik-calc)
