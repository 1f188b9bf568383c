// libFuzzer target for the expression evaluator: each input is one expression text (up to its
// first NUL byte) with x and y bound. It is evaluated twice; the two results must be the same,
// every note must name a part inside the text and carry a message, and an evaluation that does not
// reduce to one value must have a note that says why.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "expr/expr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    size_t length = strlen(text.c_str());
    double x = 4.0, y = -0.5;
    Expression* e = exprNewExpression(text.c_str());
    exprAddVariable(e, "x", &x);
    exprAddVariable(e, "y", &y);
    double first = exprCalculateExpression(e);
    int firstIncomplete = e->incomplete;
    double second = exprCalculateExpression(e);
    if (memcmp(&first, &second, sizeof first) != 0 || firstIncomplete != e->incomplete)
        abort();
    int notes = 0;
    for (; const ExprNote* n = exprGetNote(e, notes); notes++)
        if (n->kind < EXPR_NOTE_UNBOUND || n->kind > EXPR_NOTE_MORE || n->offset > length ||
            n->length > length - n->offset || !memchr(n->message, '\0', sizeof n->message) || !n->message[0])
            abort();
    if (e->incomplete && notes == 0)
        abort();
    exprFreeExpression(e);
    return 0;
}
