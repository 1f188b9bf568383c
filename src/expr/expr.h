// Arithmetic expressions written as text, such as "sin(M_PI/2)*x + 1": cut into a doubly linked
// list of tokens and reduced in place (brackets, then * / and calls, then + -) to one number.
// Names are bound to the caller's doubles by pointer; "M_PI" is built in. An evaluation also keeps
// notes of what the writer probably did not mean (an unbound name, a bracket left open, a call with
// too few arguments, ...), each with where it is and what to write instead.
#pragma once

#include <stddef.h>

// Token kinds (ExprOperator::type); a function token's kind is its id in the function table.
enum {
    EXPR_NUMBER = 1,
    EXPR_VARIABLE = 2,
    EXPR_OPEN = 10,     // "("
    EXPR_CLOSE = 11,    // ")"
    EXPR_COMMA = 12,    // ","
    EXPR_PLUS = 13,     // "+"
    EXPR_MINUS = 14,    // "-"
    EXPR_DIVIDE = 15,   // "/"
    EXPR_MULTIPLY = 16, // "*"
    EXPR_FUNCTION_FIRST = 100,
    EXPR_FUNCTION_LAST = 128,
};

// A name bound to one of the caller's doubles.
struct ExprVariable {
    double* target; // the caller's double, read when an evaluation needs it; not owned
    char* name;     // owned copy
    ExprVariable* prev;
    ExprVariable* next;
};

// One token.
struct ExprOperator {
    double value;                // a number token's value
    int type;                    // token kind (EXPR_...)
    unsigned char callBracket;   // 1 on brackets that stay standing: a call's, once reduced, or a group
                                 // that did not reduce to one value; bracket searches pass them over
    unsigned char negative;      // 1 when a minus sign was merged into a variable or function token
    unsigned char faultSought;   // 1 on a function token once its failed call was looked into
    unsigned int start, end;     // the part of the expression's text the token stands for, as byte
                                 // offsets (end excluded); a reduced token covers all it was made from.
                                 // 32 bits keep the record at 56 bytes; only notes read them
    char* text;                  // the token's text, merged sign included; in the expression's storage
    ExprVariable* boundVariable; // a variable token's variable, once looked up
    ExprOperator* prev;
    ExprOperator* next;
};

// One expression with its variables and its token list.
struct Expression {
    char* text; // owned copy of the expression text
    ExprVariable* variableHead;
    ExprVariable* variableTail;
    ExprOperator* operatorHead;
    ExprOperator* operatorTail;
    int incomplete; // 1 when the last evaluation did not reduce the text to one value
    double result;  // result of the last evaluation
};

// Longest name, without a merged sign, that a text may hold; a longer one refuses the whole text.
static const int EXPR_MAX_NAME_LENGTH = 31;

// Kinds of ExprNote: what an evaluation met that the writer may not have meant. Notes never change
// a result; they let a tool explain one. Every incomplete evaluation has at least one note that
// says why; a complete one may have EXPR_NOTE_UNBOUND, EXPR_NOTE_SECOND_POINT, EXPR_NOTE_MORE and
// EXPR_NOTE_UNCLOSED for a "(" that opens the text and counts as closed at the end.
enum {
    EXPR_NOTE_UNBOUND = 1,      // a variable name bound to nothing (it counts as 0); once per name
    EXPR_NOTE_CHARACTER,        // a character outside every class: the text was read up to it
    EXPR_NOTE_SECOND_POINT,     // a number with a second point: it reads up to that point
    EXPR_NOTE_EXPONENT,         // exponent notation ("1e3"): it reads as a number and a name
    EXPR_NOTE_LONG_NAME,        // a name longer than EXPR_MAX_NAME_LENGTH: the text was refused
    EXPR_NOTE_EMPTY,            // nothing to evaluate: an empty or blank text
    EXPR_NOTE_UNCLOSED,         // a "(" never closed: a group's counts as closed at the end, a call's fails
    EXPR_NOTE_UNOPENED,         // a ")" with no "(" before it
    EXPR_NOTE_NOT_FUNCTION,     // a name bound to nothing written as a call ("abs(-2)", "Sin(1)")
    EXPR_NOTE_NO_CALL,          // a function name without its bracketed arguments ("sin 1")
    EXPR_NOTE_ARGUMENTS,        // a call with too few or too many arguments ("pow(2)")
    EXPR_NOTE_MISSING_OPERATOR, // two values with no operator between them ("3 4", "2x")
    EXPR_NOTE_MISSING_OPERAND,  // an operator with no value on one side ("1+", "2**3")
    EXPR_NOTE_COMMA,            // a comma outside a call's brackets, or one with no argument after it
    EXPR_NOTE_EMPTY_BRACKETS,   // "()" with nothing inside
    EXPR_NOTE_NO_VALUE,         // the text does not reduce to one value, and no note above says why
    EXPR_NOTE_MORE,             // more notes were met than are kept; always the last kind
};

// Bytes of an ExprNote's message, its NUL included; a longer message is cut.
static const int EXPR_NOTE_MESSAGE_SIZE = 256;

// One note and the part of the text it is about (for EXPR_NOTE_UNBOUND, the name without its sign).
struct ExprNote {
    int kind;      // EXPR_NOTE_...
    size_t offset; // first byte of the part, counted from 0; the column a person counts is offset + 1
    size_t length; // bytes in the part (0 for EXPR_NOTE_MORE)
    char message[EXPR_NOTE_MESSAGE_SIZE]; // what was met and what to write instead, for a person
};

// One entry of the function table.
struct ExprFunction {
    int id;                  // the function token's kind, EXPR_FUNCTION_FIRST to EXPR_FUNCTION_LAST
    const char* name;        // matched exactly, case-sensitively
    int arguments;           // 1 or 2
    const char* description; // for help texts
};

// A new expression over a copy of text (null reads as ""), with "M_PI" already bound. Expressions
// come only from here: the module keeps private storage beside each one.
Expression* exprNewExpression(const char* text);
// Binds name to *target (appended after the variables already bound); the new variable, or null
// when an argument is null.
ExprVariable* exprAddVariable(Expression* expression, const char* name, double* target);
// Evaluates the text anew, stores result and incomplete, and returns the result.
double exprCalculateExpression(Expression* expression);
// Frees the expression with its texts, variables and tokens (never the bound doubles); null is allowed.
void exprFreeExpression(Expression* expression);
// Note index (0 first) of the last evaluation, in the order of their places in the text (notes at
// one place in the order met); null past the last.
const ExprNote* exprGetNote(const Expression* expression, int index);
// Writes value into out (size bytes, NUL included, cut to fit) as the shortest plain decimal that
// reads back as the same double ("0.1", "0.0000001", "-inf", "nan"), so it can be given back to an
// expression, which has no exponent notation; returns the length the whole text has.
size_t exprFormatNumber(double value, char* out, size_t size);
// Entry index (0 first) of the function table, or null past its end.
const ExprFunction* exprGetFunction(int index);
