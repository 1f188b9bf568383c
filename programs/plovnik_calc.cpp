// plovnik-calc: evaluates formulas with the engine's expression evaluator, so a demo maker can try
// one before putting it in a scene. Each argument (or each line of standard input when there is
// none) is one expression; its result is printed on a line of its own, and what the evaluator met
// that the writer may not have meant is explained on standard error. Needs no window.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "expr/expr.h"

// Longest expression evaluated, in bytes. The evaluator needs about 60 bytes per character of the
// text at worst, so this keeps one expression under about 64 MB; a longer one is refused, and a
// longer input line is read past without being held.
static const size_t MAX_EXPRESSION_LENGTH = 1 << 20;

// One "-v NAME=VALUE" binding.
struct Binding {
    std::string name;
    double value;
};

// The argument list --help shows for a function, in the order the arguments are written.
static const char* argumentList(const ExprFunction* f) {
    if (f->arguments == 1)
        return "(x)";
    return strcmp(f->name, "atan2") == 0 ? "(y, x)" : "(x, y)";
}

// What --help adds to a function's description where the meaning of two arguments needs saying.
static const char* moreHelp(const ExprFunction* f) {
    if (strcmp(f->name, "atan2") == 0)
        return ": the angle of the point (x, y), in radians";
    if (strcmp(f->name, "fmod") == 0)
        return " of x / y";
    return "";
}

static void printUsage(FILE* out) {
    fprintf(out, "Usage: plovnik-calc [-v NAME=VALUE]... [--] [EXPRESSION]...\n"
                 "Evaluates each EXPRESSION, or each line of standard input when none is given, and\n"
                 "prints its result on a line of its own.\n"
                 "\n"
                 "  -v NAME=VALUE  bind the variable NAME to the number VALUE (repeatable; the last wins)\n"
                 "  --             end of the options: the arguments after it are expressions, even\n"
                 "                 those that start with a minus\n"
                 "  -h, --help     this text\n"
                 "\n"
                 "Expressions: plain decimal numbers (no exponent notation: write 1000, not 1e3), names,\n"
                 "+ - * / with the usual precedence, brackets, and calls of these functions (names are\n"
                 "case-sensitive):\n");
    for (int i = 0; const ExprFunction* f = exprGetFunction(i); i++) {
        std::string call = std::string(f->name) + argumentList(f);
        fprintf(out, "  %-14s %s%s\n", call.c_str(), f->description, moreHelp(f));
    }
    fprintf(out,
            "Built in: M_PI = 3.141592653589793. A name that is not bound is 0 (with its sign).\n"
            "\n"
            "Results are printed as plain decimals that read back as the same number (or inf, -inf,\n"
            "nan). What an expression holds that was probably not meant (a name that is not bound,\n"
            "a bracket left open, a call with too few arguments, two values with no operator\n"
            "between them, ...) is explained on standard error with its column and what to write\n"
            "instead. An expression that does not reduce to one value (for example \"pow(2)\" or\n"
            "\"2x\") is incomplete: the value of its first part is printed and a warning goes to\n"
            "standard error. An expression longer than %zu characters is not evaluated: 0 is\n"
            "printed and it counts as incomplete. Blank lines of standard input are skipped.\n"
            "Exit status: 0; 1 when an expression was incomplete; 2 for a bad option or a failed write.\n",
            MAX_EXPRESSION_LENGTH);
}

static int usageError(const char* format, const char* detail) {
    fprintf(stderr, "plovnik-calc: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\nTry 'plovnik-calc --help'.\n");
    return 2;
}

// A result as printed: the shortest plain decimal that reads back as the same double, so it can
// be pasted into another expression.
static std::string formatNumber(double value) {
    char text[400]; // any double fits (exprFormatNumber cuts to the size given in any case)
    exprFormatNumber(value, text, sizeof text);
    return text;
}

// A name the evaluator reads as one variable: a letter or "_", then letters, digits, "_" or ".".
static bool validName(const std::string& name) {
    if (name.empty() || name.size() > (size_t)EXPR_MAX_NAME_LENGTH)
        return false;
    for (size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool digit = (c >= '0' && c <= '9') || c == '.';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Reads "NAME=VALUE" into the bindings; an error status (2) with a message, or 0.
static int addBinding(const char* argument, std::vector<Binding>* bindings) {
    const char* equals = strchr(argument, '=');
    if (!equals)
        return usageError("-v wants NAME=VALUE, got '%s'", argument);
    std::string name(argument, equals - argument);
    const char* valueText = equals + 1;
    if (!validName(name))
        return usageError("-v: '%s' is not a variable name (a letter or _, then letters, digits, _ or ., "
                          "at most 31 characters)",
                          name.c_str());
    for (int i = 0; const ExprFunction* f = exprGetFunction(i); i++)
        if (name == f->name)
            return usageError("-v: '%s' is a function name", name.c_str());
    if (name == "M_PI")
        return usageError("-v: '%s' is built in and cannot be bound", name.c_str());
    char* end = nullptr;
    errno = 0;
    double value = strtod(valueText, &end);
    if (end == valueText || *end != '\0')
        return usageError("-v: '%s' is not a number", valueText);
    for (Binding& b : *bindings)
        if (b.name == name) {
            b.value = value;
            return 0;
        }
    bindings->push_back({name, value});
    return 0;
}

// One line on standard error about what the evaluator noted: its message, with what binding a
// name takes on this command line.
static void explainNote(const ExprNote* n, const char* text, const std::string& where) {
    if (n->kind == EXPR_NOTE_MORE) {
        fprintf(stderr, "plovnik-calc: %s: %s\n", where.c_str(), n->message);
        return;
    }
    std::string hint;
    if (n->kind == EXPR_NOTE_UNBOUND)
        hint = "; bind it with -v " + std::string(text + n->offset, n->length) + "=VALUE";
    else if (n->kind == EXPR_NOTE_CHARACTER && text[n->offset] == '=')
        hint = "; bind a name with -v NAME=VALUE";
    fprintf(stderr, "plovnik-calc: %s, column %zu: %s%s\n", where.c_str(), n->offset + 1, n->message,
            hint.c_str());
}

// Evaluates one expression of length bytes and prints its result, then explains on standard error
// what the evaluator noted; false when it was incomplete. length may exceed what text holds: the
// expression is then refused unread. cut: a NUL byte ended text early.
static bool evaluate(const char* text, size_t length, bool cut, std::vector<Binding>* bindings,
                     const std::string& where) {
    if (length > MAX_EXPRESSION_LENGTH) {
        printf("0\n");
        fflush(stdout);
        fprintf(stderr,
                "plovnik-calc: warning: %s holds %zu characters, more than an expression may (%zu); "
                "it was not evaluated\n",
                where.c_str(), length, MAX_EXPRESSION_LENGTH);
        return false;
    }
    Expression* e = exprNewExpression(text);
    for (Binding& b : *bindings)
        exprAddVariable(e, b.name.c_str(), &b.value);
    double result = exprCalculateExpression(e);
    bool complete = !e->incomplete && !cut;
    printf("%s\n", formatNumber(result).c_str());
    fflush(stdout); // the result before what is said about it, when both go to one terminal
    for (int i = 0; const ExprNote* n = exprGetNote(e, i); i++)
        explainNote(n, text, where);
    exprFreeExpression(e);
    if (!complete)
        fprintf(stderr, "plovnik-calc: warning: %s is incomplete (it does not reduce to one value)%s\n",
                where.c_str(), cut ? "; it holds a NUL byte, and the text after it was ignored" : "");
    return complete;
}

// Whether a line holds nothing but blanks: such a line is passed over, as a blank line in a file
// of formulas separates them rather than asking for a value.
static bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Reads the next line of in, without its line feed, keeping in *kept at most MAX_EXPRESSION_LENGTH
// bytes and none from a NUL byte on, so a line of any length is read in bounded memory. *length is
// the whole line's length; *nul tells whether it holds a NUL byte. False at the end of the input.
static bool readLine(FILE* in, std::string* kept, size_t* length, bool* nul) {
    kept->clear();
    *length = 0;
    *nul = false;
    int c;
    while ((c = getc_unlocked(in)) != EOF && c != '\n') {
        if (c == '\0')
            *nul = true;
        else if (!*nul && kept->size() < MAX_EXPRESSION_LENGTH)
            kept->push_back((char)c);
        (*length)++;
    }
    return c != EOF || *length > 0;
}

int main(int argc, char** argv) {
    std::vector<Binding> bindings;
    std::vector<const char*> expressions;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            expressions.push_back(arg);
        } else if (strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            printUsage(stdout);
            return 0;
        } else if (strncmp(arg, "-v", 2) == 0) {
            const char* binding = arg[2] ? arg + 2 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!binding)
                return usageError("%s wants NAME=VALUE", "-v");
            if (int status = addBinding(binding, &bindings))
                return status;
        } else {
            return usageError("unknown option '%s' (put -- before an expression that starts with a minus)",
                              arg);
        }
    }

    bool allComplete = true;
    if (!expressions.empty()) {
        for (size_t i = 0; i < expressions.size(); i++)
            allComplete &= evaluate(expressions[i], strlen(expressions[i]), false, &bindings,
                                    "expression " + std::to_string(i + 1));
    } else {
        std::string line;
        size_t length = 0;
        bool nul = false;
        for (long number = 1; readLine(stdin, &line, &length, &nul); number++)
            if (nul || length > line.size() || !isBlank(line))
                allComplete &=
                    evaluate(line.c_str(), length, nul, &bindings, "line " + std::to_string(number));
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "plovnik-calc: cannot write the results: %s\n", strerror(errno));
        return 2;
    }
    return allComplete ? 0 : 1;
}
