// The expression evaluator (results, incomplete texts, variables, hostile input) and the
// plovnik-calc program run as a person runs it (arguments, -v, --, standard input, exit status).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expr/expr.h"

namespace {

struct Outcome {
    double result;
    int incomplete;
};

// Evaluates text with x bound to the given value.
Outcome evaluate(const std::string& text, double x = 4.0) {
    Expression* e = exprNewExpression(text.c_str());
    exprAddVariable(e, "x", &x);
    Outcome o;
    o.result = exprCalculateExpression(e);
    o.incomplete = e->incomplete;
    EXPECT_EQ(memcmp(&o.result, &e->result, sizeof o.result), 0); // NaN included
    exprFreeExpression(e);
    return o;
}

struct Case {
    const char* text;
    double result;
    int incomplete;
};

void checkCases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        Outcome o = evaluate(c.text);
        if (isnan(c.result))
            EXPECT_TRUE(isnan(o.result)) << o.result;
        else
            EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.incomplete, c.incomplete);
    }
}

TEST(Expr, Results) {
    const double quarterPi = 0.7853981633974483;
    const Case cases[] = {
        // precedence and signs
        {"1+2*3", 7, 0},
        {"(1+2)*3", 9, 0},
        {"((1)+2)*3", 9, 0},
        {"8/2*2", 8, 0},
        {"2-3-4", -5, 0},
        {"-2*3", -6, 0},
        {"2*-3", -6, 0},
        {"2--3", 5, 0},
        {"2 - -3", 5, 0},
        {"2 -3", -1, 0},
        {"  7  ", 7, 0},
        {"\t1 +\r\n2", 3, 0},
        {"1.5.7*2", 3, 0},
        {".", 0, 0},
        // variables and the built-in
        {"-x", -4, 0},
        {"+x", 4, 0},
        {"x1", 0, 0},
        {"foo", 0, 0},
        {"-M_PI", -3.141592653589793, 0},
        {"M_PI", 3.141592653589793, 0},
        // functions
        {"sin(M_PI/2)", 1, 0},
        {"-sin(M_PI/2)", -1, 0},
        {"pow(2,10)", 1024, 0},
        {"pow(2, -1)", 0.5, 0},
        {"pow(2 3)", 8, 0},
        {"atan2(1,1)", quarterPi, 0},
        {"hypot(3,4)", 5, 0},
        {"fmod(7,3)", 1, 0},
        {"sqrt(pow(3,2)+pow(4,2))", 5, 0},
        {"floor(-1.5)", -2, 0},
        {"ceil(-1.5)", -1, 0},
        {"2*pow(x-2, 1+2)+1", 17, 0},
        {"1/0", INFINITY, 0},
        {"-1/0", -INFINITY, 0},
        {"0/0", NAN, 0},
        // texts that do not reduce to one value: the first token's value
        {"pow(2)", 0, 1},
        {"SIN(1)", 0, 1},
        {"1e3", 1, 1},
        {"2x", 2, 1},
        {"sin(1 2)", 0, 1},
    };
    checkCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Expr, EveryFunctionByName) {
    const Case cases[] = {
        {"sqrt(2)", sqrt(2.0), 0},
        {"sinf(0.5)", sin(0.5), 0},
        {"sin(0.5)", sin(0.5), 0},
        {"cosf(0.5)", cos(0.5), 0},
        {"cos(0.5)", cos(0.5), 0},
        {"tanf(0.5)", tan(0.5), 0},
        {"tan(0.5)", tan(0.5), 0},
        {"powf(1.5, 2.5)", pow(1.5, 2.5), 0},
        {"pow(1.5, 2.5)", pow(1.5, 2.5), 0},
        {"acos(0.5)", acos(0.5), 0},
        {"asin(0.5)", asin(0.5), 0},
        {"atan(0.5)", atan(0.5), 0},
        {"atan2(0.5, 2)", atan2(0.5, 2.0), 0},
        {"cosh(0.5)", cosh(0.5), 0},
        {"sinh(0.5)", sinh(0.5), 0},
        {"tanh(0.5)", tanh(0.5), 0},
        {"log(0.5)", log(0.5), 0},
        {"log10(0.5)", log10(0.5), 0},
        {"hypot(0.5, 2)", hypot(0.5, 2.0), 0},
        {"fmod(5.5, 2)", 1.5, 0},
        {"fabs(-0.5)", 0.5, 0},
        {"floor(0.5)", 0, 0},
        {"ceil(0.5)", 1, 0},
        {"exp(0.1)", exp(0.1), 0},
        {"expl(0.1)", exp(0.1), 0},
        {"expf(0.1)", (double)expf(0.1f), 0},
        {"exp2(0.1)", exp2(0.1), 0},
        {"exp2l(0.1)", (double)exp2l(0.1L), 0},
        {"exp2f(0.1)", (double)exp2f(0.1f), 0},
    };
    checkCases(cases, sizeof cases / sizeof cases[0]);
    int count = 0;
    while (exprGetFunction(count))
        count++;
    EXPECT_EQ(count, 29);
    EXPECT_NE(expf(0.1f), exp(0.1)); // the float variant is really rounded
}

// Texts the evaluator settles itself: nothing to evaluate, an operator with no operand on one
// side, a character outside every class, a bracket group that is empty or does not reduce.
TEST(Expr, OpenCases) {
    const Case cases[] = {
        // no token: 0, incomplete
        {"", 0, 1},
        {" \t\r\n ", 0, 1},
        {"()", 0, 1},
        {"(())", 0, 1},
        // a sign with nothing on its left applies to what follows
        {"-(1+2)*3", -9, 0},
        {"2*-(3)", -6, 0},
        {"2--(3)", 5, 0},
        {"- x", -4, 0},
        {"pow(2,-(1))", 0.5, 0},
        {"(-(2))", -2, 0},
        // an operator missing an operand stays, and so does a group that did not reduce
        {"1+", 1, 1},
        {"*3", 0, 1},
        {"-", 0, 1},
        {"sin(-)", 0, 1},
        {"(1+)2", 0, 1},
        {"2*(3 4)", 2, 1},
        {"2()", 2, 1},
        // a character outside every class ends the text and leaves it incomplete
        {"2 ^3", 2, 1},
        {"x = 3", 4, 1},
        {"7#", 0, 1},
    };
    checkCases(cases, sizeof cases / sizeof cases[0]);
}

// A token fills at most 31 of the buffer's 32 bytes; a longer one refuses the whole text.
TEST(Expr, LongTokensAreRefused) {
    const std::string digits31(31, '1'), digits32(32, '1');
    EXPECT_EQ(evaluate(digits31).result, strtod(digits31.c_str(), nullptr));
    EXPECT_EQ(evaluate(digits31).incomplete, 0);
    EXPECT_EQ(evaluate("-" + std::string(30, '1')).result, -strtod(std::string(30, '1').c_str(), nullptr));
    const char* refused[] = {"1111111111111111111111111111111111111111",
                             "2+11111111111111111111111111111111"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        Outcome o = evaluate(text);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.incomplete, 1);
    }
    EXPECT_EQ(evaluate(digits32).incomplete, 1);

    std::string name31(31, 'v'), name32(32, 'v');
    double value = 2.5;
    Expression* e = exprNewExpression((name31 + "*2").c_str());
    exprAddVariable(e, name31.c_str(), &value);
    EXPECT_EQ(exprCalculateExpression(e), 5.0);
    exprFreeExpression(e);
    e = exprNewExpression((name32 + "*2").c_str());
    exprAddVariable(e, name32.c_str(), &value);
    EXPECT_EQ(exprCalculateExpression(e), 0.0);
    EXPECT_EQ(e->incomplete, 1);
    exprFreeExpression(e);
}

TEST(Expr, VariablesAreReadWhenEvaluated) {
    double a = 1.0, shadow = 7.0, fakePi = 3.0;
    Expression* e = exprNewExpression("a*10 + M_PI*0");
    exprAddVariable(e, "a", &a);
    exprAddVariable(e, "a", &shadow);    // the first binding of a name wins
    exprAddVariable(e, "M_PI", &fakePi); // the built-in comes first
    EXPECT_EQ(exprCalculateExpression(e), 10.0);
    a = 2.0;
    EXPECT_EQ(exprCalculateExpression(e), 20.0); // evaluated again: cut afresh, read anew
    EXPECT_EQ(e->incomplete, 0);
    exprFreeExpression(e);

    e = exprNewExpression("M_PI");
    exprAddVariable(e, "M_PI", &fakePi);
    EXPECT_EQ(exprCalculateExpression(e), 3.141592653589793);
    exprFreeExpression(e);
    exprFreeExpression(nullptr);
}

TEST(Expr, SecondEvaluationGivesTheSame) {
    const char* texts[] = {"sqrt(pow(3,2)+pow(4,2))", "2x", "pow(2)", "", "(1+2", "x*(2+3)-1", "1 #"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        double x = 4.0;
        Expression* e = exprNewExpression(text);
        exprAddVariable(e, "x", &x);
        double first = exprCalculateExpression(e);
        int firstIncomplete = e->incomplete;
        EXPECT_EQ(exprCalculateExpression(e), first);
        EXPECT_EQ(e->incomplete, firstIncomplete);
        exprFreeExpression(e);
    }
}

double secondsNow(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string repeat(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; i++)
        s += part;
    return s;
}

// Large hostile texts end quickly (no work that grows with the square of the nesting) and
// without deep recursion.
TEST(Expr, HostileTextsEndQuickly) {
    const int n = 100000;
    struct {
        std::string text;
        double result;
        int incomplete;
    } cases[] = {
        {repeat("(", n), 0, 1},
        {repeat(")", n), 0, 1},
        {repeat("(", n / 2 - 1) + "1" + repeat(")", n / 2 - 1), 1, 0},
        {repeat("sin(", n / 4) + "0" + repeat(")", n / 4), 0, 0},
        {repeat("pow(", n / 4) + "1" + repeat(")", n / 4), 0, 1},
        {repeat("sin(", n / 4) + "0", 0, 1},
        {repeat("(", n / 4) + "x" + repeat(" y)", n / 4), 0, 1},
        {repeat("-", n - 1) + "1", -1, 0},
        {"2*" + repeat("-", n) + ")", 2, 1},
        {repeat("1+", n / 2) + "1", n / 2 + 1, 0},
        {repeat("()", n / 2), 0, 1},
        {repeat(",", n), 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 24));
        double start = secondsNow();
        Outcome o = evaluate(c.text);
        EXPECT_LT(secondsNow() - start, 5.0); // a few milliseconds each in Release
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.incomplete, c.incomplete);
    }
}

// ---- plovnik-calc

struct CalcRun {
    int status = -1;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs plovnik-calc with the arguments, the given standard input, and separate output and error.
CalcRun runCalc(const std::vector<std::string>& args, const std::string& input = "") {
    char inPath[] = "/tmp/plovnik-calc-in-XXXXXX", outPath[] = "/tmp/plovnik-calc-out-XXXXXX",
         errPath[] = "/tmp/plovnik-calc-err-XXXXXX";
    int in = mkstemp(inPath), out = mkstemp(outPath), err = mkstemp(errPath);
    CalcRun run;
    if (in < 0 || out < 0 || err < 0 || write(in, input.data(), input.size()) != (ssize_t)input.size())
        return run;
    lseek(in, 0, SEEK_SET);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(PLOVNIK_CALC_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PLOVNIK_CALC_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(in);
    close(out);
    close(err);
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    unlink(inPath);
    unlink(outPath);
    unlink(errPath);
    return run;
}

TEST(Calc, PrintsShortestResults) {
    CalcRun r = runCalc({"sqrt(pow(3,2)+pow(4,2))", "0.1", "1/3", "atan2(1,1)", "x*(2+3)", "1/0", "0/0",
                         "1000000*1000000", "1/100000", "--", "-1/0", "-0"});
    EXPECT_EQ(r.out, "5\n0.1\n0.3333333333333333\n0.7853981633974483\n0\ninf\nnan\n1000000000000\n1e-05\n"
                     "-inf\n-0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Calc, VariablesAndOptionEnd) {
    CalcRun r = runCalc({"-v", "x=4", "--", "-x*2"});
    EXPECT_EQ(r.out, "-8\n");
    EXPECT_EQ(r.status, 0);
    r = runCalc({"-v", "x=1", "-vy=0.5", "-v", "x=3", "x+y", "--", "-y"}); // the last binding wins
    EXPECT_EQ(r.out, "3.5\n-0.5\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Calc, IncompleteWarnsAndExitsOne) {
    CalcRun r = runCalc({"1+1", "2x", "3"});
    EXPECT_EQ(r.out, "2\n2\n3\n");
    EXPECT_NE(r.err.find("expression 2"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("expression 1"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
}

TEST(Calc, ReadsLinesWithoutArguments) {
    CalcRun r = runCalc({"-v", "x=2"}, "x*x\npow(2)\n\n1+1\r\n7");
    EXPECT_EQ(r.out, "4\n0\n0\n2\n7\n");
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
    r = runCalc({}, "1+1\n2*3\n");
    EXPECT_EQ(r.out, "2\n6\n");
    EXPECT_EQ(r.status, 0);
    r = runCalc({}, std::string("1+1\0+5\n", 7)); // a NUL byte cuts the line short: incomplete
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.status, 1);
}

TEST(Calc, BadOptionsExitTwo) {
    const std::vector<std::string> bad[] = {
        {"-x*2"},       {"-v"},          {"-v", "x"},      {"-v", "x=abc"},  {"-v", "x="},
        {"-v", "1x=2"}, {"-v", "sin=1"}, {"-v", "M_PI=3"}, {"--bogus", "1"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        CalcRun r = runCalc(args, "1\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

TEST(Calc, HelpListsTheFunctions) {
    CalcRun r = runCalc({"--help"});
    EXPECT_EQ(r.status, 0);
    for (int i = 0; const ExprFunction* f = exprGetFunction(i); i++) {
        EXPECT_NE(r.out.find(f->name), std::string::npos) << f->name;
        EXPECT_NE(r.out.find(f->description), std::string::npos) << f->description;
    }
    EXPECT_NE(r.out.find("atan2(x, y)"), std::string::npos);
}

} // namespace
