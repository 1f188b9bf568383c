// plovnik-calc: evaluates formulas with the engine's expression evaluator, so a demo maker can try
// one before putting it in a scene. Each argument (or each line of standard input when there is
// none) is one expression; its result is printed on a line of its own. Needs no window.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "expr/expr.h"

// Longest name the evaluator can read as one token.
static const size_t MAX_NAME_LENGTH = 31;

// One "-v NAME=VALUE" binding.
struct Binding {
    std::string name;
    double value;
};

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
                 "Expressions: numbers (no exponent notation), names, + - * / with the usual precedence,\n"
                 "brackets, and calls of these functions (names are case-sensitive):\n");
    for (int i = 0; const ExprFunction* f = exprGetFunction(i); i++) {
        std::string call = std::string(f->name) + (f->arguments == 1 ? "(x)" : "(x, y)");
        fprintf(out, "  %-14s %s\n", call.c_str(), f->description);
    }
    fprintf(out,
            "Built in: M_PI = 3.141592653589793. A name that is not bound is 0.\n"
            "\n"
            "An expression that does not reduce to one value (for example \"pow(2)\" or \"2x\") is\n"
            "incomplete: the value of its first part is printed and a warning goes to standard error.\n"
            "Exit status: 0; 1 when an expression was incomplete; 2 for a bad option or a failed write.\n");
}

static int usageError(const char* format, const char* detail) {
    fprintf(stderr, "plovnik-calc: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\nTry 'plovnik-calc --help'.\n");
    return 2;
}

// The shortest text that reads back as the same double ("0.1", not "0.10000000000000001"), in the
// notation "%.17g" would choose ("20", not "2e+01").
static std::string formatNumber(double value) {
    if (isnan(value))
        return "nan";
    if (isinf(value))
        return value < 0 ? "-inf" : "inf";
    char longest[64], text[64];
    snprintf(longest, sizeof longest, "%.17g", value);
    bool exponent = strchr(longest, 'e') != nullptr;
    for (int precision = 1; precision < 17; precision++) {
        snprintf(text, sizeof text, "%.*g", precision, value);
        if ((strchr(text, 'e') != nullptr) == exponent && strtod(text, nullptr) == value)
            return text;
    }
    return longest;
}

// A name the evaluator reads as one variable: a letter or "_", then letters, digits, "_" or ".".
static bool validName(const std::string& name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH)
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

// Evaluates one expression and prints its result; false when it was incomplete. cut: the text was
// cut short before it reached the evaluator (a NUL byte in an input line).
static bool evaluate(const char* text, bool cut, std::vector<Binding>* bindings, const std::string& where) {
    Expression* e = exprNewExpression(text);
    for (Binding& b : *bindings)
        exprAddVariable(e, b.name.c_str(), &b.value);
    double result = exprCalculateExpression(e);
    bool complete = !e->incomplete && !cut;
    exprFreeExpression(e);
    printf("%s\n", formatNumber(result).c_str());
    if (!complete) {
        fflush(stdout);
        fprintf(stderr, "plovnik-calc: warning: %s is incomplete (it does not reduce to one value)%s\n",
                where.c_str(), cut ? "; it holds a NUL byte, and the text after it was ignored" : "");
    }
    return complete;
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
            allComplete &= evaluate(expressions[i], false, &bindings, "expression " + std::to_string(i + 1));
    } else {
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t length;
        for (long number = 1; (length = getline(&line, &capacity, stdin)) >= 0; number++) {
            if (length > 0 && line[length - 1] == '\n')
                line[--length] = '\0';
            bool cut = strlen(line) != (size_t)length;
            allComplete &= evaluate(line, cut, &bindings, "line " + std::to_string(number));
        }
        free(line);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "plovnik-calc: cannot write the results: %s\n", strerror(errno));
        return 2;
    }
    return allComplete ? 0 : 1;
}
