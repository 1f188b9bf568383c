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
// Longest part of an expression quoted in a message, in bytes.
static const size_t MAX_QUOTE_LENGTH = 40;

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
            "a character that cannot be read, a number with two points, exponent notation) is\n"
            "explained on standard error. An expression that does not reduce to one value (for\n"
            "example \"pow(2)\" or \"2x\") is incomplete: the value of its first part is printed and a\n"
            "warning goes to standard error. An expression longer than %zu characters is not\n"
            "evaluated: 0 is printed and it counts as incomplete.\n"
            "Exit status: 0; 1 when an expression was incomplete; 2 for a bad option or a failed write.\n",
            MAX_EXPRESSION_LENGTH);
}

static int usageError(const char* format, const char* detail) {
    fprintf(stderr, "plovnik-calc: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\nTry 'plovnik-calc --help'.\n");
    return 2;
}

// The shortest plain decimal that reads back as the same double ("0.1", "0.0000001", "1000"), so
// a result can be pasted into another expression: the evaluator has no exponent notation.
static std::string formatNumber(double value) {
    if (isnan(value))
        return "nan";
    if (isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The fewest significant digits that read back: "-d.ddde+XX".
    char text[64];
    for (int precision = 0; precision <= 17; precision++) {
        snprintf(text, sizeof text, "%.*e", precision, value);
        if (strtod(text, nullptr) == value)
            break;
    }
    const char* p = text;
    std::string result;
    if (*p == '-')
        result += *p++;
    std::string digits;
    for (; *p != 'e'; p++)
        if (*p != '.')
            digits += *p;
    int exponent = atoi(p + 1); // the point goes after digit number exponent + 1
    int count = (int)digits.size();
    if (exponent < 0)
        result += "0." + std::string(-exponent - 1, '0') + digits;
    else if (exponent + 1 >= count)
        result += digits + std::string(exponent + 1 - count, '0');
    else
        result += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    return result;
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

// The part of text a message quotes, shortened when long.
static std::string quote(const char* text, size_t offset, size_t length) {
    if (length > MAX_QUOTE_LENGTH)
        return std::string(text + offset, MAX_QUOTE_LENGTH - 3) + "...";
    return std::string(text + offset, length);
}

// The character at p as a message shows it: itself, a whole UTF-8 sequence, or its byte code.
static std::string showCharacter(const char* p) {
    unsigned char c = (unsigned char)*p;
    if (c > ' ' && c < 0x7f)
        return std::string("'") + (char)c + "'";
    int length = (c >= 0xc2 && c < 0xe0) ? 2 : (c >= 0xe0 && c < 0xf0) ? 3 : (c >= 0xf0 && c < 0xf5) ? 4 : 0;
    for (int i = 1; i < length; i++)
        if (((unsigned char)p[i] & 0xc0) != 0x80) // stops at the text's end too
            length = 0;
    if (length > 0)
        return "'" + std::string(p, length) + "'";
    char code[32];
    snprintf(code, sizeof code, "the byte 0x%02X", c);
    return code;
}

// A number as a message shows it: as it is printed, or its start and its length when long.
static std::string showNumber(double value) {
    std::string text = formatNumber(value);
    if (text.size() <= MAX_QUOTE_LENGTH)
        return text;
    return text.substr(0, MAX_QUOTE_LENGTH / 2) + "... (" + std::to_string(text.size()) + " characters)";
}

// One line on standard error about what the evaluator noted in text.
static void explainNote(const char* text, const ExprNote* n, const std::string& where) {
    std::string part = quote(text, n->offset, n->length);
    std::string message;
    switch (n->kind) {
    case EXPR_NOTE_UNBOUND:
        message = part + " is not bound; it counts as 0; bind it with -v " + part + "=VALUE";
        if (part == "pi" || part == "PI" || part == "Pi")
            message += " (the built-in M_PI is 3.141592653589793)";
        else if (part == "e" || part == "E")
            message += " (Euler's number is exp(1))";
        break;
    case EXPR_NOTE_CHARACTER: {
        message = showCharacter(text + n->offset) + " cannot be read; reading stopped there";
        char c = text[n->offset];
        if (c == '^')
            message += " (for a power write pow(x, y))";
        else if (c == '=')
            message += " (bind a name with -v NAME=VALUE)";
        break;
    }
    case EXPR_NOTE_SECOND_POINT:
        message = part + " reads as " +
                  showNumber(strtod(std::string(text + n->offset, n->length).c_str(), nullptr)) +
                  " (a number has one point)";
        break;
    case EXPR_NOTE_EXPONENT: {
        // "1e3" or "1.5e-3": the number, then a name ("e3") or the name "e", a sign and a number.
        std::string whole(text + n->offset, n->length);
        size_t e = whole.find_first_of("eE");
        bool signedExponent = whole[e + 1] == '+' || whole[e + 1] == '-';
        double value = strtod(whole.c_str(), nullptr);
        message = part + " reads as " + quote(whole.c_str(), 0, e) + " followed by " +
                  (signedExponent ? "" : "the name ") + whole.substr(e) + " (there is no exponent notation)";
        message += isinf(value) ? "; it is beyond the largest number" : "; write " + showNumber(value);
        break;
    }
    case EXPR_NOTE_LONG_NAME:
        message = "the name " + part + " is " + std::to_string(n->length) + " characters long, more than " +
                  std::to_string(EXPR_MAX_NAME_LENGTH) + "; the expression was not evaluated";
        break;
    default:
        fprintf(stderr, "plovnik-calc: %s: more notes left out\n", where.c_str());
        return;
    }
    fprintf(stderr, "plovnik-calc: %s, column %zu: %s\n", where.c_str(), n->offset + 1, message.c_str());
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
        explainNote(text, n, where);
    exprFreeExpression(e);
    if (!complete)
        fprintf(stderr, "plovnik-calc: warning: %s is incomplete (it does not reduce to one value)%s\n",
                where.c_str(), cut ? "; it holds a NUL byte, and the text after it was ignored" : "");
    return complete;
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
            allComplete &= evaluate(line.c_str(), length, nul, &bindings, "line " + std::to_string(number));
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "plovnik-calc: cannot write the results: %s\n", strerror(errno));
        return 2;
    }
    return allComplete ? 0 : 1;
}
