// The expression evaluator (results, incomplete texts, variables, notes, memory, hostile input) and
// the plovnik-calc program run as a person runs it (arguments, -v, --, standard input, explanations,
// exit status).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expr/expr.h"

// Heap use of the code under test: every operator new of this program is counted while
// countAllocations is set (the engine is linked in, so its allocations are counted too). The
// replacements take memory from malloc and give it back with free, which GCC warns of when it
// inlines them into a standard container.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static bool countAllocations = false;
static size_t allocationCount = 0, allocationBytes = 0;

void* operator new(size_t size) {
    if (countAllocations) {
        allocationCount++;
        allocationBytes += size;
    }
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t) noexcept {
    free(p);
}

namespace {

struct Outcome {
    double result;
    int incomplete;
    int notes; // notes the evaluation kept
};

// Evaluates text with x bound to the given value.
Outcome evaluate(const std::string& text, double x = 4.0) {
    Expression* e = exprNewExpression(text.c_str());
    exprAddVariable(e, "x", &x);
    Outcome o;
    o.result = exprCalculateExpression(e);
    o.incomplete = e->incomplete;
    o.notes = 0;
    while (exprGetNote(e, o.notes))
        o.notes++;
    EXPECT_EQ(memcmp(&o.result, &e->result, sizeof o.result), 0); // NaN included
    exprFreeExpression(e);
    return o;
}

std::string repeat(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; i++)
        s += part;
    return s;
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
        {"1/-foo", -INFINITY, 0},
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

// A name bound to nothing counts as 0 with its sign, exactly as a variable holding 0 does.
TEST(Expr, UnboundNameIsSignedZero) {
    const char* texts[] = {"1/-NAME",     "1/+NAME",         "1/NAME",        "1/(-NAME)", "1/-(NAME)",
                           "1/(2*-NAME)", "1/pow(-NAME, 1)", "1/fabs(-NAME)", "-NAME"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string unbound(text), bound(text);
        unbound.replace(unbound.find("NAME"), 4, "foo");
        bound.replace(bound.find("NAME"), 4, "x");
        Outcome u = evaluate(unbound), b = evaluate(bound, 0.0);
        EXPECT_EQ(memcmp(&u.result, &b.result, sizeof u.result), 0) << u.result << " " << b.result;
        EXPECT_EQ(u.incomplete, 0);
    }
    EXPECT_EQ(evaluate("1/-foo").result, -INFINITY);
}

// A name holds at most 31 characters (its sign not counted); a longer one refuses the whole text.
// Numbers are read whatever their length, so that every printed result reads back.
TEST(Expr, LongNamesAreRefusedLongNumbersRead) {
    const std::string digits32(32, '1'), zeros300(300, '0');
    for (const std::string& text : {digits32, "1" + zeros300, "0." + zeros300 + "1", "-" + digits32 + "*2"}) {
        SCOPED_TRACE(text.substr(0, 40));
        Outcome o = evaluate(text);
        EXPECT_EQ(o.incomplete, 0);
        char* end = nullptr;
        double expected = strtod(text.c_str(), &end);
        if (*end == '*')
            expected *= 2;
        EXPECT_EQ(o.result, expected);
    }

    std::string name31(31, 'v'), name32(32, 'v');
    double value = 2.5;
    const struct {
        std::string text;
        double result;
        int incomplete;
    } names[] = {
        {name31 + "*2", 5.0, 0},
        {"-" + name31 + "*2", -5.0, 0},
        {name32 + "*2", 0.0, 1},
        {"1+-" + name32, 0.0, 1},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.text);
        Expression* e = exprNewExpression(c.text.c_str());
        exprAddVariable(e, name31.c_str(), &value);
        exprAddVariable(e, name32.c_str(), &value);
        EXPECT_EQ(exprCalculateExpression(e), c.result);
        EXPECT_EQ(e->incomplete, c.incomplete);
        exprFreeExpression(e);
    }
}

// The notes of one evaluation as "kind offset:length" words: U unbound name, C character that
// cannot be read, P second point, E exponent notation, L long name, Z empty text, ( and ) a bracket
// never closed or never opened, F a name written as a call, N a function without a call, A wrong
// number of arguments, O missing operator, V missing value, K comma, B empty brackets, X no value,
// M more notes left out.
std::string notesOf(const std::string& text) {
    double x = 4.0;
    Expression* e = exprNewExpression(text.c_str());
    exprAddVariable(e, "x", &x);
    exprCalculateExpression(e);
    std::string words;
    for (int i = 0; const ExprNote* n = exprGetNote(e, i); i++) {
        words += words.empty() ? "" : " ";
        words += " UCPELZ()FNAOVKBXM"[n->kind] + std::to_string(n->offset) + ":" + std::to_string(n->length);
    }
    exprFreeExpression(e);
    return words;
}

TEST(Expr, NotesNameWhatWasProbablyNotMeant) {
    const struct {
        std::string text;
        const char* notes;
    } cases[] = {
        {"x*2+M_PI-sin(x)", ""},
        {"y*2+y", "U0:1"},             // once per name
        {"-y+(+zz)*x", "U1:1 U5:2"},   // without the sign
        {"sin + cos", "N0:3 N6:3"},    // functions without a call are no unbound names
        {"2^3", "C1:1"},               // the first character that cannot be read
        {"y 2^3 z ^", "U0:1 C3:1"},    // nothing after it is looked at
        {"1.2.3+1", "P0:5"},           // a second point
        {"1e3", "E0:3"},               // exponent notation, and not the name it makes
        {"-1.5e-3*x", "E0:7"},         //
        {"2E+3*y", "E0:4 U5:1"},       //
        {"1e3x", "U1:3 O1:3"},         // a longer name is no exponent
        {"1e3.5", "U1:4 O1:4"},        //
        {"2exp(1)", "O1:6"},           // nor a function name
        {"1.2.3e4", "P0:5 U5:2 O5:2"}, // nor a number that stops before the "e"
        {"e1 + 2e1", "U0:2 E5:3"},     // the name noted where it is on its own; the exponent says why
        {"ab*" + std::string(40, 'v') + "*2", "U0:2 L3:40"},
        {"a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q",
         "U0:1 U2:1 U4:1 U6:1 U8:1 U10:1 U12:1 U14:1 U16:1 U18:1 U20:1 U22:1 U24:1 U26:1 U28:1 M30:0"},
        {"", "Z0:0"},
        {"2x + y", "O1:5 U5:1"}, // in the order of the text, whatever step noted them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(notesOf(c.text), c.notes);
    }
    // Notes never change a value.
    EXPECT_EQ(evaluate("1.2.3+1").result, 2.2);
    EXPECT_EQ(evaluate("1.2.3+1").incomplete, 0);
}

// What a writer gets for the usual slips: the value and status the evaluator's rules give, and a
// note at the column where the slip is that says what to write instead. x is bound, z is not.
TEST(Expr, SaysWhereAndWhatToWriteInstead) {
    const struct {
        const char* text;
        double result;
        int incomplete;
        const char* note; // part of one note's message
        size_t column;    // that note's column, counted from 1
    } cases[] = {
        // brackets: an unclosed first group still gives its value
        {"(1+2", 3, 0, "'(' is not closed; it counts as closed at the end; write (1+2)", 1},
        {"1+(2", 1, 1, "'(' is not closed; write 1+(2)", 3},
        {"sin(1", 0, 1, "the '(' of sin is not closed, so it is not called; write sin(1)", 4},
        {"1+2)", 3, 1, "')' has no '(' before it; write 1+2", 4},
        {"()", 0, 1, "empty brackets", 1},
        {"(1/()", 1, 1, "empty brackets", 4},
        // calls
        {"sin 1", 0, 1, "sin takes its argument in brackets; write sin(1)", 1},
        {"sin + cos", 0, 1, "cos is a function; call it with its arguments in brackets, as in cos(x)", 7},
        {"pow(2)", 0, 1, "pow takes 2 arguments (x, y), given 1; write pow(2, y)", 1},
        {"2*pow(2)", 0, 1, "given 1; write pow(2, y)", 3},
        {"atan2(1)", 0, 1, "atan2 takes 2 arguments (y, x), given 1; write atan2(1, x)", 1},
        {"hypot(3,4,5)", 0, 1, "given 3; write hypot(3, 4)", 11},
        {"pow(sin(1 2), 3)", 0, 1, "sin takes 1 argument (x), given 2; write sin(1)", 11},
        {"sin()", 0, 1, "given none; write sin(x)", 1},
        {"sin(1,)", 0, 1, "a comma with no argument after it", 6},
        {"pow(2,,3)", 0, 1, "two commas", 7},
        {"abs(-2)", 0, 1, "abs is not a function; write fabs(-2)", 1},
        {"3*ln(x)", 0, 1, "ln is not a function; write log(x)", 3},
        {"Sin(1)", 0, 1, "Sin is not a function (names are case-sensitive); write sin(1)", 1},
        {"foo(2)", 0, 1, "foo is not a function and is not bound", 1},
        // operators and values
        {"2**3", 2, 1, "** is not an operator (there is no power operator); write pow(2, 3)", 2},
        {"2^3", 0, 1, "'^' cannot be read; reading stopped there (for a power write pow(2, 3))", 2},
        {"3 4", 3, 1, "no operator between 3 and 4; write 3*4", 3},
        {"2x", 2, 1, "no operator between 2 and x; write 2*x", 2},
        {"2z", 2, 1, "no operator between 2 and z; write 2*z", 2},
        {"(1)(2)", 1, 1, "write (1)*(2)", 4},
        {"1,5", 1, 1, "a comma only separates a call's arguments; for a decimal write 1.5", 2},
        {"1+", 1, 1, "'+' has no value after it", 2},
        {"*3", 0, 1, "'*' has no value before it", 1},
        {"2*/3", 2, 1, "'/' follows '*'", 3},
        {"1e3", 1, 1, "1e3 reads as 1 followed by the name e3 (there is no exponent notation); write 1000",
         1},
        {"", 0, 1, "the expression is empty", 1},
        {" \t", 0, 1, "the expression is empty", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        double x = 4.0;
        Expression* e = exprNewExpression(c.text);
        exprAddVariable(e, "x", &x);
        EXPECT_EQ(exprCalculateExpression(e), c.result);
        EXPECT_EQ(e->incomplete, c.incomplete);
        std::string all;
        bool found = false;
        for (int i = 0; const ExprNote* n = exprGetNote(e, i); i++) {
            all += std::to_string(n->offset + 1) + ": " + n->message + "\n";
            found |= strstr(n->message, c.note) && n->offset + 1 == c.column;
        }
        EXPECT_TRUE(found) << "wanted at column " << c.column << ": " << c.note << "\ngot:\n" << all;
        exprFreeExpression(e);
    }
}

// Every text that does not reduce says why in a note; well-formed ones have none.
TEST(Expr, EveryIncompleteTextHasANote) {
    const char* texts[] = {"x*(2+3)-1", "pow(, 2, 3)", "-(1+2)*3", "2*-x", "sin(1 2)", "(1+)2", "2*(3 4)",
                           "2()",       "-",           "sin(-)",   ",",    "(((",      ")))",   "pow(pow(1))",
                           "x(2)",      "2 sin(1)",    "1+2 3",    "sin",  "7#"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Outcome o = evaluate(text);
        EXPECT_EQ(o.notes > 0, o.incomplete == 1) << o.notes;
    }
}

// A text costs a bounded number of bytes per character and a few heap blocks in all, whatever its
// shape, rather than a heap block or two per token.
TEST(Expr, MemoryGrowsLinearlyWithFewBlocks) {
    const int n = 1 << 17;
    const std::string texts[] = {
        repeat("1+", n) + "1",
        repeat("(", n) + "1" + repeat(")", n),
        repeat("-(", n) + "1" + repeat(")", n),
        repeat("sin(", n / 2) + "x" + repeat(")", n / 2),
        repeat("x ", n),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 16));
        double x = 0.5;
        Expression* e = exprNewExpression(text.c_str());
        exprAddVariable(e, "x", &x);
        allocationCount = allocationBytes = 0;
        countAllocations = true;
        exprCalculateExpression(e);
        countAllocations = false;
        exprFreeExpression(e);
        EXPECT_LT(allocationCount, text.size() / 1000) << allocationBytes;
        EXPECT_LT(allocationBytes, 72 * text.size()) << allocationCount;
    }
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
        EXPECT_EQ(o.notes > 0, o.incomplete == 1);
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

// Runs plovnik-calc with the arguments, the given standard input, and separate output and error;
// with addressSpace, in at most that many bytes of address space.
CalcRun runCalc(const std::vector<std::string>& args, const std::string& input = "",
                rlim_t addressSpace = 0) {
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
        rlimit limit = {addressSpace, addressSpace};
        if (addressSpace)
            setrlimit(RLIMIT_AS, &limit);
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
    CalcRun r = runCalc({"sqrt(pow(3,2)+pow(4,2))", "0.1", "1/3", "atan2(1,1)", "M_PI*(2+3)", "1/0", "0/0",
                         "1000000*1000000", "1/100000", "1/10000000", "--", "-1/0", "-0"});
    EXPECT_EQ(r.out, "5\n0.1\n0.3333333333333333\n0.7853981633974483\n15.707963267948966\ninf\nnan\n"
                     "1000000000000\n0.00001\n0.0000001\n-inf\n-0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Every finite result is printed as a plain decimal that, given back to the calculator, prints
// the same: the smallest and largest doubles, long fractions, negative zero.
TEST(Calc, ResultsReadBack) {
    CalcRun first = runCalc({"--", "1/10000000", "pow(10, 300)", "pow(2, -1074)", "-pow(2, 1023)*1.999",
                             "1/3", "-2/3", "pow(2, 53)+2", "0.1*3", "123.456", "-0", "exp(-700)"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.find('e'), std::string::npos) << first.out;
    CalcRun again = runCalc({}, first.out);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.status, 0);
}

// What the evaluator met is explained on standard error; the value and the exit status stay
// what they are without the explanation.
TEST(Calc, ExplainsWhatItMet) {
    const struct {
        std::vector<std::string> args;
        const char* out;
        std::vector<std::string> err;
        int status;
    } cases[] = {
        {{"y*2"},
         "0\n",
         {"expression 1, column 1: y is not bound; it counts as 0; bind it with -v y=VALUE"},
         0},
        {{"pi", "e"},
         "0\n0\n",
         {"column 1: pi is not bound", "M_PI", "column 1: e is not bound", "exp(1)"},
         0},
        {{"--", "1/-foo"}, "-inf\n", {"column 4: foo is not bound"}, 0},
        {{"-v", "z=0", "--", "1/-z"}, "-inf\n", {}, 0},
        {{"2^3"}, "0\n", {"column 2: '^' cannot be read", "pow(2, 3)", "expression 1 is incomplete"}, 1},
        {{"2\u00d73"}, "0\n", {"column 2: '\u00d7' cannot be read"}, 1},
        {{"1.2.3+1"}, "2.2\n", {"column 1: 1.2.3 reads as 1.2"}, 0},
        {{"1e3"}, "1\n", {"1e3 reads as 1 followed by the name e3", "write 1000\n"}, 1},
        {{"2.5e-7"}, "2.5\n", {"2.5e-7 reads as 2.5 followed by e-7", "write 0.00000025\n"}, 1},
        {{std::string(40, 'v')},
         "0\n",
         {"is 40 characters long, more than 31; the expression was not evaluated"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CalcRun r = runCalc(c.args);
        EXPECT_EQ(r.out, c.out);
        for (const std::string& part : c.err)
            EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(r.status, c.status);
    }
}

// An expression longer than 1 MiB is refused with a message and the lines after it are evaluated;
// an input line of any length is read in bounded memory (here in 256 MB of address space).
TEST(Calc, LongExpressionsAreRefused) {
    const int maxLength = 1 << 20;
    std::string longest = repeat("1+", maxLength / 2 - 1) + "11"; // maxLength characters
    std::string input =
        repeat("1+", maxLength / 2) + "1\n2*3\n" + longest + "\n" + repeat("1+", 10 << 20) + "1\n";
#if defined(__SANITIZE_ADDRESS__)
    rlim_t addressSpace = 0; // the sanitizers reserve terabytes of address space for themselves
#else
    rlim_t addressSpace = 256 << 20;
#endif
    CalcRun r = runCalc({}, input, addressSpace);
    EXPECT_EQ(r.out, "0\n6\n" + std::to_string(maxLength / 2 - 1 + 11) + "\n0\n");
    EXPECT_NE(r.err.find("line 1 holds 1048577 characters, more than an expression may (1048576)"),
              std::string::npos)
        << r.err.substr(0, 400);
    EXPECT_NE(r.err.find("line 4 holds 20971521 characters"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(r.err.find("line 3"), std::string::npos) << r.err.substr(0, 400);
    EXPECT_EQ(r.status, 1);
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
    EXPECT_EQ(r.out, "4\n0\n2\n7\n");
    EXPECT_NE(r.err.find("line 2, column 1: pow takes 2 arguments"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
    r = runCalc({}, "1+1\n2*3\n");
    EXPECT_EQ(r.out, "2\n6\n");
    EXPECT_EQ(r.status, 0);
    r = runCalc({}, std::string("1+1\0+5\n", 7)); // a NUL byte cuts the line short: incomplete
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.status, 1);
}

// A blank line of standard input is passed over: no result, no message, no effect on the exit
// status. An empty argument is still an expression, and an incomplete one.
TEST(Calc, BlankLinesAreSkipped) {
    const struct {
        std::vector<std::string> args;
        std::string input;
        const char* out;
        const char* err; // part of standard error, or "" for none at all
        int status;
    } cases[] = {
        {{}, "\n", "", "", 0},
        {{}, "1+1\n\n  \t\n\r\n2*3\n\n", "2\n6\n", "", 0},
        {{}, "(1+2\n", "3\n", "line 1, column 1: '(' is not closed; it counts as closed at the end", 0},
        {{}, "1+1\n\n2x\n", "2\n2\n", "line 3, column 2: no operator between 2 and x; write 2*x", 1},
        {{""}, "", "0\n", "expression 1, column 1: the expression is empty", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        CalcRun r = runCalc(c.args, c.input);
        EXPECT_EQ(r.out, c.out);
        if (*c.err)
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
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
    // The argument order shown is the one evaluated: atan2 takes y first, the others x first.
    EXPECT_NE(r.out.find("atan2(y, x)"), std::string::npos);
    EXPECT_EQ(r.out.find("atan2(x, y)"), std::string::npos);
    for (const char* call : {"pow(x, y)", "fmod(x, y)", "hypot(x, y)"})
        EXPECT_NE(r.out.find(call), std::string::npos) << call;
    r = runCalc({"atan2(1, 0)", "pow(2, 3)", "fmod(7, 3)"});
    EXPECT_EQ(r.out, "1.5707963267948966\n8\n1\n"); // y = 1, x = 0 is straight up
}

} // namespace
