// Arithmetic expressions written as text, such as "sin(M_PI/2)*x + 1": cut into a doubly linked
// list of tokens and reduced in place (brackets, then * / and calls, then + -) to one number.
// Names are bound to the caller's doubles by pointer; "M_PI" is built in. An evaluation also keeps
// notes of what the writer probably did not mean (an unbound name, exponent notation, ...).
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
    int callBracket;             // 1 on brackets that stay standing: a call's, once reduced, or a group
                                 // that did not reduce to one value; bracket searches pass them over
    int negative;                // 1 when a minus sign was merged into a variable or function token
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
// a result; they let a tool explain one.
enum {
    EXPR_NOTE_UNBOUND = 1,  // a variable name bound to nothing (it counts as 0); once per name
    EXPR_NOTE_CHARACTER,    // a character outside every class: the text was read up to it
    EXPR_NOTE_SECOND_POINT, // a number with a second point: it reads up to that point
    EXPR_NOTE_EXPONENT,     // exponent notation ("1e3"): it reads as a number and a name
    EXPR_NOTE_LONG_NAME,    // a name longer than EXPR_MAX_NAME_LENGTH: the text was refused
    EXPR_NOTE_MORE,         // more notes were met than are kept
};

// One note and the part of the text it is about (for EXPR_NOTE_UNBOUND, the name without its sign).
struct ExprNote {
    int kind;      // EXPR_NOTE_...
    size_t offset; // first byte of the part, counted from 0
    size_t length; // bytes in the part (0 for EXPR_NOTE_MORE)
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
// Note index (0 first) of the last evaluation, in the order met in the text; null past the last.
const ExprNote* exprGetNote(const Expression* expression, int index);
// Entry index (0 first) of the function table, or null past its end.
const ExprFunction* exprGetFunction(int index);
