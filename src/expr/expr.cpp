// Expression evaluator: cuts a text into a doubly linked token list and reduces the list in place,
// bracket groups innermost first, then * / and function calls, then + -, until one number is left.
// Depends only on the C maths library. Any text is accepted: what does not reduce to one value
// leaves several tokens and marks the expression incomplete, and a scan of what was left says where
// and what to write instead. Tokens and their texts live in blocks owned by the expression, so
// memory and time grow linearly with the text.
#include "expr/expr.h"

#include <assert.h>
#include <limits.h> // LONG_MAX: no budget for the scan of a whole text
#include <math.h>
#include <stdarg.h> // the notes' messages are formatted like printf
#include <stdint.h> // UINT32_MAX: the largest offset a token's span holds
#include <stdio.h>  // vsnprintf, snprintf: bounded message and number texts
#include <stdlib.h>
#include <string.h>
#include <strings.h> // strncasecmp: a function name written in other case

#include <cstddef>     // max_align_t: the blocks' header keeps what follows aligned
#include <new>         // placement new into the token blocks
#include <type_traits> // the check that an Expression starts its private store
#include <vector>

// Calls evaluated inside one another's argument lists before the innermost counts as failed. A
// well-formed text never nests deeper than 1 (inner calls are evaluated with their brackets);
// only text with unclosed brackets does, and the limit keeps the stack and the time bounded.
static const int MAX_CALL_DEPTH = 32;
// Sizes in bytes of the blocks tokens and texts are taken from: the first, and the largest a block
// grows to by doubling (a single longer text gets a block of its own size).
static const size_t FIRST_BLOCK_SIZE = 1024;
static const size_t LARGEST_BLOCK_SIZE = 1 << 20;
// Notes kept per evaluation, the last place being for EXPR_NOTE_MORE.
static const int MAX_NOTES = 16;
// Longest part of the text a message quotes, in bytes; a longer part is shortened with "...".
static const size_t MAX_QUOTE_LENGTH = 40;
// Tokens the scan of a failed call looks at before giving up on it, so that a text of failed calls
// nested in one another costs time in proportion to its length, not to its square.
static const int CALL_SCAN_BUDGET = 64;

// Character classes.
static const char skipCharacters[] = " \t\n\r";
static const char digitCharacters[] = "0123456789.";
static const char exprCharacters[] = "+-/*(),";
// A token made of one of these lets a following "+" or "-" act as a sign.
static const char signValueValidCharacters[] = "+-/*(,";

static const ExprFunction functionList[] = {
    {100, "sqrt", 1, "square root"},
    {101, "sinf", 1, "sine"},
    {102, "sin", 1, "sine"},
    {103, "cosf", 1, "cosine"},
    {104, "cos", 1, "cosine"},
    {105, "tanf", 1, "tangent"},
    {106, "tan", 1, "tangent"},
    {107, "powf", 2, "raise x to the power of y, x^y"},
    {108, "pow", 2, "raise x to the power of y, x^y"},
    {109, "acos", 1, "arc cosine"},
    {110, "asin", 1, "arc sine"},
    {111, "atan", 1, "one-parameter arc tangent"},
    {112, "atan2", 2, "two-parameter arc tangent"},
    {113, "cosh", 1, "hyperbolic cosine"},
    {114, "sinh", 1, "hyperbolic sine"},
    {115, "tanh", 1, "hyperbolic tangent"},
    {116, "log", 1, "natural logarithm"},
    {117, "log10", 1, "base-10 logarithm"},
    {118, "hypot", 2, "hypotenuse, sqrt(x^2 + y^2)"},
    {119, "fmod", 2, "floating-point remainder (modulus)"},
    {120, "fabs", 1, "absolute value of a floating-point number"},
    {121, "floor", 1, "the largest integer not greater than parameter"},
    {122, "ceil", 1, "the smallest integer not less than parameter"},
    {123, "exp", 1, "exponential function"},
    {124, "expl", 1, "exponential function"},
    {125, "expf", 1, "exponential function"},
    {126, "exp2", 1, "raise 2 to the power of x, 2^x"},
    {127, "exp2l", 1, "raise 2 to the power of x, 2^x"},
    {128, "exp2f", 1, "raise 2 to the power of x, 2^x"},
};
static const int FUNCTION_COUNT = (int)(sizeof functionList / sizeof functionList[0]);
static_assert(FUNCTION_COUNT == EXPR_FUNCTION_LAST - EXPR_FUNCTION_FIRST + 1, "one entry per function id");

// Names from other languages and calculators, each with the function that does the same here.
static const char* const functionAliases[][2] = {
    {"abs", "fabs"},    {"ln", "log"},      {"lg", "log10"},    {"mod", "fmod"}, {"power", "pow"},
    {"arcsin", "asin"}, {"arccos", "acos"}, {"arctan", "atan"}, {"atg", "atan"}, {"tg", "tan"},
};

// What is being cut while the text is read.
enum Pending { PENDING_NONE, PENDING_NUMBER, PENDING_NAME, PENDING_OPERATOR };

// State of one reduction: the end of the range being reduced (null once it has been removed) and
// how deep calls are being evaluated inside argument lists.
struct Reduction {
    Expression* expression;
    ExprOperator* end;
    int callDepth;
};

// One block of an arena; its bytes follow the header, which is padded to the strictest alignment
// so that the token records after it stay aligned where pointers are 4 bytes and a double 8.
struct alignas(std::max_align_t) ArenaBlock {
    ArenaBlock* next; // the block made before this one
    size_t size;      // bytes after the header
    size_t used;      // bytes handed out
};
static_assert(sizeof(ArenaBlock) % alignof(ExprOperator) == 0, "token records stay aligned");

// Memory handed out piece by piece and given back all at once: a token is a piece of a block, not
// a heap block of its own.
struct Arena {
    ArenaBlock* head; // the newest (largest) block
};

// An expression with what its caller does not see. Callers hold a pointer to `expression`, the
// first member, which the module turns back into the store.
struct ExpressionStore {
    Expression expression;
    Arena tokens;              // the ExprOperator records of the last evaluation
    Arena texts;               // their texts
    size_t openCount;          // "(" tokens cut, to size the reduction's stack
    ExprNote notes[MAX_NOTES]; // notes of the last evaluation, in text order
    int noteCount;
    size_t textLength; // bytes of expression.text
    bool failedCall;   // a call that could not be made was taken as 0 by an operator or a call
    bool explained;    // a note made so far tells why the evaluation is incomplete
};
static_assert(std::is_standard_layout<ExpressionStore>::value && offsetof(ExpressionStore, expression) == 0,
              "an Expression pointer is also its store's");

// The text being cut and where.
struct Cutter {
    ExpressionStore* store;
    Pending pending;
    const char* start;      // first character of the pending token, its sign included
    const char* quietUntil; // a name starting before this is the tail of noted exponent notation
};

// ---- module state

// The value "M_PI" is bound to. Not const because variables bind non-const doubles; never written.
static double pi = 3.141592653589793;

// ---- small helpers

static char* copyText(const char* text) {
    size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    return copy;
}

static bool isFunction(const ExprOperator* t) {
    return t && t->type >= EXPR_FUNCTION_FIRST && t->type <= EXPR_FUNCTION_LAST;
}

static bool isSign(const ExprOperator* t) {
    return t && (t->type == EXPR_PLUS || t->type == EXPR_MINUS);
}

// Numbers, variables and functions: the tokens an operator or a call takes as operands. Brackets,
// commas and operators never are, so an operator beside one of them is left standing.
static bool isOperand(const ExprOperator* t) {
    return t && (t->type == EXPR_NUMBER || t->type == EXPR_VARIABLE || isFunction(t));
}

// A "+" or "-" here has no left operand: it is at the start, or after "(", "," or another operator.
static bool atSignPosition(const ExprOperator* t) {
    const ExprOperator* p = t->prev;
    return !p || p->type == EXPR_OPEN || p->type == EXPR_COMMA || p->type == EXPR_PLUS ||
           p->type == EXPR_MINUS || p->type == EXPR_DIVIDE || p->type == EXPR_MULTIPLY;
}

// A bracket left standing inside a range: its content was reduced with its own group, so the
// passes of an enclosing range stop there, as they would at the ")" that follows.
static bool isStandingOpen(const ExprOperator* t) {
    return t->type == EXPR_OPEN && t->callBracket;
}

static void setNumber(ExprOperator* t, double value) {
    t->type = EXPR_NUMBER;
    t->value = value;
    t->negative = 0;
    t->callBracket = 0;
    t->boundVariable = nullptr;
}

static ExpressionStore* storeOf(Expression* e) {
    return reinterpret_cast<ExpressionStore*>(e);
}

static const ExpressionStore* storeOf(const Expression* e) {
    return reinterpret_cast<const ExpressionStore*>(e);
}

// A piece of bytes aligned to align (a power of two) that lives until the arena is reset.
static void* arenaTake(Arena* a, size_t bytes, size_t align) {
    ArenaBlock* b = a->head;
    size_t at = b ? (b->used + align - 1) & ~(align - 1) : 0;
    if (!b || at > b->size || bytes > b->size - at) {
        size_t size = b ? b->size * 2 : FIRST_BLOCK_SIZE;
        if (size > LARGEST_BLOCK_SIZE)
            size = LARGEST_BLOCK_SIZE;
        if (size < bytes)
            size = bytes;
        b = new (new char[sizeof(ArenaBlock) + size]) ArenaBlock{a->head, size, 0};
        a->head = b;
        at = 0;
    }
    b->used = at + bytes;
    return reinterpret_cast<char*>(b + 1) + at;
}

static void freeBlocks(ArenaBlock* b) {
    while (b) {
        ArenaBlock* next = b->next;
        delete[] reinterpret_cast<char*>(b);
        b = next;
    }
}

// Gives every piece back; the newest block is kept, so evaluating the same text again (once a
// frame, say) takes no new memory.
static void arenaReset(Arena* a) {
    if (!a->head)
        return;
    freeBlocks(a->head->next);
    a->head->next = nullptr;
    a->head->used = 0;
}

static void arenaFree(Arena* a) {
    freeBlocks(a->head);
    a->head = nullptr;
}

// Unlinks a token; its memory goes back with the rest at the next evaluation.
static void removeToken(Reduction* r, ExprOperator* t) {
    Expression* e = r->expression;
    if (t == r->end)
        r->end = nullptr;
    if (t->prev)
        t->prev->next = t->next;
    else
        e->operatorHead = t->next;
    if (t->next)
        t->next->prev = t->prev;
    else
        e->operatorTail = t->prev;
}

static void freeTokens(ExpressionStore* s) {
    s->expression.operatorHead = s->expression.operatorTail = nullptr;
    arenaReset(&s->tokens);
    arenaReset(&s->texts);
}

static bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

static bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters a name goes on with after its first letter.
static bool isNameCharacter(char c) {
    return isNameStart(c) || isDigit(c) || c == '.';
}

// The function named by the length bytes at name, or null.
static const ExprFunction* findFunction(const char* name, size_t length) {
    for (int i = 0; i < FUNCTION_COUNT; i++)
        if (strlen(functionList[i].name) == length && memcmp(functionList[i].name, name, length) == 0)
            return &functionList[i];
    return nullptr;
}

static double computeFunction(int id, double x, double y) {
    switch (id) {
    case 100:
        return sqrt(x);
    case 101:
    case 102:
        return sin(x);
    case 103:
    case 104:
        return cos(x);
    case 105:
    case 106:
        return tan(x);
    case 107:
    case 108:
        return pow(x, y);
    case 109:
        return acos(x);
    case 110:
        return asin(x);
    case 111:
        return atan(x);
    case 112:
        return atan2(x, y);
    case 113:
        return cosh(x);
    case 114:
        return sinh(x);
    case 115:
        return tanh(x);
    case 116:
        return log(x);
    case 117:
        return log10(x);
    case 118:
        return hypot(x, y);
    case 119:
        return fmod(x, y);
    case 120:
        return fabs(x);
    case 121:
        return floor(x);
    case 122:
        return ceil(x);
    case 123:
    case 124:
        return exp(x);
    case 125:
        return expf((float)x); // IEEE rounding: beyond the float range gives infinity
    case 126:
        return exp2(x);
    case 127:
        return (double)exp2l((long double)x);
    case 128:
        return exp2f((float)x);
    }
    return 0.0;
}

// ---- notes

// A part of the text as a message quotes it: itself, or, when long, its first bytes and "..." (or
// "..." and its last bytes, for a part that leads up to the place a message is about).
struct Quote {
    char text[MAX_QUOTE_LENGTH + 1];
};

static Quote quote(const char* part, size_t length, bool keepEnd = false) {
    Quote q;
    if (length <= MAX_QUOTE_LENGTH) {
        memcpy(q.text, part, length);
        q.text[length] = '\0';
    } else if (keepEnd) {
        memcpy(q.text, "...", 3);
        memcpy(q.text + 3, part + length - (MAX_QUOTE_LENGTH - 3), MAX_QUOTE_LENGTH - 3);
        q.text[MAX_QUOTE_LENGTH] = '\0';
    } else {
        memcpy(q.text, part, MAX_QUOTE_LENGTH - 3);
        memcpy(q.text + MAX_QUOTE_LENGTH - 3, "...", 4);
    }
    return q;
}

// The part of the text from offset up to end, without the blanks and commas at its end.
static Quote quotePart(const ExpressionStore* s, size_t offset, size_t end, bool keepEnd = false) {
    const char* text = s->expression.text;
    while (end > offset && (strchr(skipCharacters, text[end - 1]) || text[end - 1] == ','))
        end--;
    return quote(text + offset, end - offset, keepEnd);
}

// Whether the tokens' spans hold the places they stand for; a text of 4 GiB or more is past them
// (it would need some 240 GB to evaluate, so this is a guard, not a limit met in practice).
static bool spansKnown(const ExpressionStore* s) {
    return s->textLength <= UINT32_MAX;
}

// A number as a message shows it: as exprFormatNumber writes it, or its start and its length.
struct NumberText {
    char text[64];
};

static NumberText showNumber(double value) {
    char text[400];
    size_t length = exprFormatNumber(value, text, sizeof text);
    NumberText shown;
    if (length <= MAX_QUOTE_LENGTH)
        memcpy(shown.text, text, length + 1);
    else
        snprintf(shown.text, sizeof shown.text, "%.16s... (%zu characters)", text, length);
    return shown;
}

// The character at p as a message shows it: itself, a whole UTF-8 sequence, or its byte code.
static Quote showCharacter(const char* p) {
    unsigned char c = (unsigned char)*p;
    Quote q;
    int length = (c >= 0xc2 && c < 0xe0) ? 2 : (c >= 0xe0 && c < 0xf0) ? 3 : (c >= 0xf0 && c < 0xf5) ? 4 : 0;
    if (c > ' ' && c < 0x7f)
        length = 1;
    for (int i = 1; i < length; i++)
        if (((unsigned char)p[i] & 0xc0) != 0x80) // stops at the text's end too
            length = 0;
    if (length > 0)
        snprintf(q.text, sizeof q.text, "'%.*s'", length, p);
    else
        snprintf(q.text, sizeof q.text, "the byte 0x%02X", c);
    return q;
}

// Whether a note tells why an evaluation did not reduce to one value. An unbound name and a second
// point never stop it; the caller of addNote restores `explained` for a "(" that counts as closed.
static bool explainsIncomplete(int kind) {
    return kind != EXPR_NOTE_UNBOUND && kind != EXPR_NOTE_SECOND_POINT;
}

// Keeps a note in text order (after those at the same place). The same kind at the same place is
// kept once: a failed call is met again each time an operator tries it.
static void addNote(ExpressionStore* s, int kind, size_t offset, size_t length, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
static void addNote(ExpressionStore* s, int kind, size_t offset, size_t length, const char* format, ...) {
    if (explainsIncomplete(kind))
        s->explained = true;
    for (int i = 0; i < s->noteCount; i++)
        if (s->notes[i].kind == kind && s->notes[i].offset == offset)
            return;
    if (s->noteCount == MAX_NOTES - 1) {
        ExprNote& more = s->notes[s->noteCount++];
        more = {EXPR_NOTE_MORE, offset, 0, {}};
        snprintf(more.message, sizeof more.message, "more notes were left out");
    }
    if (s->noteCount >= MAX_NOTES - 1)
        return;
    int at = s->noteCount++;
    for (; at > 0 && s->notes[at - 1].offset > offset; at--)
        s->notes[at] = s->notes[at - 1];
    ExprNote& n = s->notes[at];
    n.kind = kind;
    n.offset = offset;
    n.length = length;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(n.message, sizeof n.message, format, arguments);
    va_end(arguments);
}

// Whether a name already has a note of this kind among the notes kept.
static bool nameNoted(const ExpressionStore* s, int kind, const char* name, size_t length) {
    for (int i = 0; i < s->noteCount; i++) {
        const ExprNote& n = s->notes[i];
        if (n.kind == kind && n.length == length && memcmp(s->expression.text + n.offset, name, length) == 0)
            return true;
    }
    return false;
}

static const ExprFunction* meantFunction(const char* name, size_t length, bool* otherCase);

static void noteUnbound(ExpressionStore* s, const char* name, size_t length) {
    char hint[64] = "";
    bool otherCase = false;
    if ((length == 2 && (!memcmp(name, "pi", 2) || !memcmp(name, "PI", 2) || !memcmp(name, "Pi", 2))))
        snprintf(hint, sizeof hint, " (the built-in M_PI is 3.141592653589793)");
    else if (length == 1 && (*name == 'e' || *name == 'E'))
        snprintf(hint, sizeof hint, " (Euler's number is exp(1))");
    else if (const ExprFunction* meant = meantFunction(name, length, &otherCase))
        snprintf(hint, sizeof hint, " (for the function write %s(%s))", meant->name,
                 meant->arguments == 1               ? "x"
                 : strcmp(meant->name, "atan2") == 0 ? "y, x"
                                                     : "x, y");
    addNote(s, EXPR_NOTE_UNBOUND, name - s->expression.text, length, "%s is not bound; it counts as 0%s",
            quote(name, length).text, hint);
}

// The function a name bound to nothing probably means: one from elsewhere ("abs" for fabs), or
// one of ours written in other case ("Sin", then *otherCase is set). Null for none.
static const ExprFunction* meantFunction(const char* name, size_t length, bool* otherCase) {
    *otherCase = false;
    for (const auto& alias : functionAliases)
        if (strlen(alias[0]) == length && memcmp(alias[0], name, length) == 0)
            return findFunction(alias[1], strlen(alias[1]));
    for (int i = 0; i < FUNCTION_COUNT; i++)
        if (strlen(functionList[i].name) == length && strncasecmp(functionList[i].name, name, length) == 0) {
            *otherCase = true;
            return &functionList[i];
        }
    return nullptr;
}

// A name bound to nothing with "(" after it, at open: the writer meant a call. Points to the
// function meant when there is one.
static void noteNotFunction(ExpressionStore* s, const char* name, size_t length, const char* open) {
    bool otherCase = false;
    const ExprFunction* meant = meantFunction(name, length, &otherCase);
    // The bracketed part after the name, quoted when it closes within the length a quote holds.
    Quote call;
    snprintf(call.text, sizeof call.text, "(...)");
    int depth = 0;
    for (const char* q = open; *q && q - open < (ptrdiff_t)MAX_QUOTE_LENGTH; q++) {
        depth += *q == '(' ? 1 : *q == ')' ? -1 : 0;
        if (depth == 0) {
            call = quote(open, q + 1 - open);
            break;
        }
    }
    Quote shown = quote(name, length);
    size_t offset = name - s->expression.text;
    if (meant && otherCase)
        addNote(s, EXPR_NOTE_NOT_FUNCTION, offset, length,
                "%s is not a function (names are case-sensitive); write %s%s", shown.text, meant->name,
                call.text);
    else if (meant)
        addNote(s, EXPR_NOTE_NOT_FUNCTION, offset, length, "%s is not a function; write %s%s (%s: %s)",
                shown.text, meant->name, call.text, meant->name, meant->description);
    else
        addNote(s, EXPR_NOTE_NOT_FUNCTION, offset, length,
                "%s is not a function and is not bound; call one of the functions (sqrt, sin, pow, ...), "
                "or write %s*%s to multiply",
                shown.text, shown.text, call.text);
}

// The character at p, outside every class, where reading stopped. For "^" the power is written
// out with the operands on either side when they are plain: the pending token or the last one
// before blanks, and the number or name after it.
static void noteCharacter(ExpressionStore* s, const char* p, const char* pendingStart, bool pending) {
    const char* text = s->expression.text;
    char hint[2 * MAX_QUOTE_LENGTH + 48] = "";
    if (*p == '^') {
        Quote left = {""}, right = {""};
        const ExprOperator* last = s->expression.operatorTail;
        if (pending)
            left = quote(pendingStart, p - pendingStart);
        else if (isOperand(last) && !isFunction(last) && spansKnown(s))
            left = quote(text + last->start, last->end - last->start);
        const char* r = p + 1;
        while (*r && strchr(skipCharacters, *r))
            r++;
        const char* rightEnd = r + (*r == '+' || *r == '-');
        while (isNameCharacter(*rightEnd))
            rightEnd++;
        if (rightEnd > r && isNameCharacter(rightEnd[-1]))
            right = quote(r, rightEnd - r);
        if (left.text[0] && right.text[0])
            snprintf(hint, sizeof hint, " (for a power write pow(%s, %s))", left.text, right.text);
        else
            snprintf(hint, sizeof hint, " (for a power write pow(x, y))");
    } else if (*p == '=') {
        snprintf(hint, sizeof hint, " (there is no assignment: a name gets its value from the program)");
    }
    addNote(s, EXPR_NOTE_CHARACTER, p - text, 1, "%s cannot be read; reading stopped there%s",
            showCharacter(p).text, hint);
}

// "1e3" at start, its "e" at e, exponentLength bytes from there.
static void noteExponent(ExpressionStore* s, const char* start, const char* e, size_t exponentLength) {
    bool signedExponent = e[1] == '+' || e[1] == '-';
    double value = strtod(start, nullptr); // reads the exponent too: the whole is one C number
    Quote whole = quote(start, e + exponentLength - start), number = quote(start, e - start),
          exponent = quote(e, exponentLength);
    char advice[MAX_QUOTE_LENGTH + 48];
    if (isinf(value))
        snprintf(advice, sizeof advice, "it is beyond the largest number");
    else
        snprintf(advice, sizeof advice, "write %s", showNumber(value).text);
    addNote(s, EXPR_NOTE_EXPONENT, start - s->expression.text, e + exponentLength - start,
            "%s reads as %s followed by %s%s (there is no exponent notation); %s", whole.text, number.text,
            signedExponent ? "" : "the name ", exponent.text, advice);
}

// ---- cutting the text into tokens

static ExprOperator* appendToken(ExpressionStore* s, int type, const char* text, size_t length) {
    Expression* e = &s->expression;
    ExprOperator* t = new (arenaTake(&s->tokens, sizeof(ExprOperator), alignof(ExprOperator))) ExprOperator();
    t->type = type;
    t->text = static_cast<char*>(arenaTake(&s->texts, length + 1, 1));
    memcpy(t->text, text, length);
    t->text[length] = '\0';
    t->start = (unsigned int)(text - e->text); // past 4 GiB these wrap; spansKnown() guards readers
    t->end = (unsigned int)(text - e->text + length);
    t->prev = e->operatorTail;
    if (e->operatorTail)
        e->operatorTail->next = t;
    else
        e->operatorHead = t;
    e->operatorTail = t;
    return t;
}

// The first variable of the expression with this name (the built-in "M_PI" comes first), or null.
static ExprVariable* findVariable(Expression* e, const char* name) {
    for (ExprVariable* v = e->variableHead; v && *name; v = v->next)
        if (strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

static int operatorKind(char c) {
    switch (c) {
    case '(':
        return EXPR_OPEN;
    case ')':
        return EXPR_CLOSE;
    case ',':
        return EXPR_COMMA;
    case '+':
        return EXPR_PLUS;
    case '-':
        return EXPR_MINUS;
    case '/':
        return EXPR_DIVIDE;
    default:
        return EXPR_MULTIPLY;
    }
}

// Turns the pending token, from its start up to end, into a token of its kind. A variable is looked
// up here, where a name that is bound to nothing can be noted once.
static void completeToken(Cutter* c, const char* end) {
    ExpressionStore* s = c->store;
    Expression* e = &s->expression;
    size_t length = end - c->start;
    switch (c->pending) {
    case PENDING_NONE:
        break;
    case PENDING_NUMBER: {
        // Only digits, points and a leading sign reach here; strtod reads up to the first character
        // that does not fit, so "1.2.3" reads 1.2 and a lone point 0. A number may be of any
        // length, so every result printed as a plain decimal reads back.
        ExprOperator* t = appendToken(s, EXPR_NUMBER, c->start, length);
        t->value = strtod(t->text, nullptr);
        const char* point = strchr(t->text, '.');
        if (point && strchr(point + 1, '.'))
            addNote(s, EXPR_NOTE_SECOND_POINT, c->start - e->text, length,
                    "%s reads as %s (a number has one point)", quote(c->start, length).text,
                    showNumber(t->value).text);
        break;
    }
    case PENDING_NAME: {
        bool sign = *c->start == '+' || *c->start == '-';
        const ExprFunction* f = findFunction(c->start + sign, length - sign);
        ExprOperator* t = appendToken(s, f ? f->id : EXPR_VARIABLE, c->start, length);
        t->negative = *c->start == '-';
        if (!f) {
            const char* name = t->text + sign;
            t->boundVariable = findVariable(e, name);
            const char* at = c->start + sign;
            const char* after = end; // a "(" after the name tells that a call was meant
            while (*after && strchr(skipCharacters, *after))
                after++;
            int kind = *after == '(' ? EXPR_NOTE_NOT_FUNCTION : EXPR_NOTE_UNBOUND;
            if (!t->boundVariable && at >= c->quietUntil && !nameNoted(s, kind, at, length - sign)) {
                if (kind == EXPR_NOTE_NOT_FUNCTION)
                    noteNotFunction(s, at, length - sign, after);
                else
                    noteUnbound(s, at, length - sign);
            }
        }
        break;
    }
    case PENDING_OPERATOR:
        appendToken(s, operatorKind(*c->start), c->start, 1);
        if (*c->start == '(')
            s->openCount++;
        break;
    }
    c->pending = PENDING_NONE;
}

// The pending operator is a sign: "+" or "-" at the start or after an operator, "(" or ",".
static bool pendingIsSign(const Cutter* c) {
    if (*c->start != '+' && *c->start != '-')
        return false;
    const ExprOperator* last = c->store->expression.operatorTail;
    return !last || (last->text[0] && !last->text[1] && strchr(signValueValidCharacters, last->text[0]));
}

// Length of exponent notation at p, the "e" after a pending number: "e" or "E", an optional sign
// and digits that end the name the evaluator will read. 0 when it is no such thing.
static size_t exponentLength(const Cutter* c, const char* p) {
    if (*p != 'e' && *p != 'E')
        return 0;
    const char* q = p + 1;
    if (*q == '+' || *q == '-')
        q++;
    if (!isDigit(*q))
        return 0;
    while (isDigit(*q))
        q++;
    if (isNameCharacter(*q))
        return 0; // "1e3x" or "1e3.5": a longer name, not an exponent
    char* numberEnd = nullptr;
    strtod(c->start, &numberEnd);
    return numberEnd == q ? (size_t)(q - p) : 0; // "1.2.3e4" is not one number either
}

// Cuts the text into tokens. False when it stopped early: at a character outside every class, or
// at a name too long (then the tokens made so far are dropped as well, and *refused is set).
static bool cutText(ExpressionStore* s, bool* refused) {
    Expression* e = &s->expression;
    Cutter c = {s, PENDING_NONE, e->text, e->text};
    *refused = false;
    const char* p = e->text;
    for (; *p; p++) {
        char ch = *p;
        if (strchr(skipCharacters, ch)) {
            completeToken(&c, p);
            continue;
        }
        if (strchr(exprCharacters, ch)) {
            completeToken(&c, p);
            c.pending = PENDING_OPERATOR;
            c.start = p;
            continue;
        }
        if (strchr(digitCharacters, ch)) {
            if (c.pending == PENDING_OPERATOR) {
                if (pendingIsSign(&c))
                    c.pending = PENDING_NUMBER; // the sign begins the number
                else
                    completeToken(&c, p);
            }
            if (c.pending == PENDING_NONE) {
                c.pending = PENDING_NUMBER;
                c.start = p;
            }
        } else if (isNameStart(ch)) {
            if (c.pending == PENDING_NUMBER) {
                if (size_t exponent = exponentLength(&c, p)) {
                    noteExponent(s, c.start, p, exponent);
                    c.quietUntil = p + exponent;
                }
                completeToken(&c, p);
            }
            if (c.pending == PENDING_OPERATOR) {
                if (pendingIsSign(&c))
                    c.pending = PENDING_NAME; // the sign begins the name
                else
                    completeToken(&c, p);
            }
            if (c.pending == PENDING_NONE) {
                c.pending = PENDING_NAME;
                c.start = p;
            }
        } else {
            bool pending = c.pending == PENDING_NUMBER || c.pending == PENDING_NAME;
            noteCharacter(s, p, c.start, pending);
            return false;
        }
        if (c.pending == PENDING_NAME) {
            // Refused rather than cut: a shortened name would be another variable.
            const char* name = c.start + (*c.start == '+' || *c.start == '-');
            if (p + 1 - name > EXPR_MAX_NAME_LENGTH) {
                const char* end = p + 1;
                while (isNameCharacter(*end))
                    end++;
                addNote(s, EXPR_NOTE_LONG_NAME, name - e->text, end - name,
                        "the name %s is %zu characters long, more than %d; the expression was not evaluated",
                        quote(name, end - name).text, (size_t)(end - name), EXPR_MAX_NAME_LENGTH);
                *refused = true;
                return false;
            }
        }
    }
    completeToken(&c, p);
    return true;
}

// ---- reduction

static bool evaluateCall(Reduction* r, ExprOperator* f);
static bool findFault(ExpressionStore* s, const ExprOperator* from, bool oneValue, long budget);

// The value a token stands for as an operand; a function token's call is evaluated first. A call
// that cannot be made counts as 0 and makes the evaluation incomplete; it is looked into here,
// while its tokens still stand, since the operator taking it will remove them.
static double operandValue(Reduction* r, ExprOperator* t) {
    switch (t->type) {
    case EXPR_NUMBER:
        return t->value;
    case EXPR_VARIABLE: {
        // Looked up when the token was cut. A name bound to nothing is zero with the token's
        // sign, as a variable holding 0 would be: 1/-foo is minus infinity.
        double value = t->boundVariable ? *t->boundVariable->target : 0.0;
        return t->negative ? -value : value;
    }
    default:
        if (isFunction(t)) {
            if (evaluateCall(r, t))
                return t->value;
            ExpressionStore* s = storeOf(r->expression);
            s->failedCall = true;
            if (spansKnown(s) && !t->faultSought) // once: calls nested in arguments are tried often
                findFault(s, t, true, CALL_SCAN_BUDGET);
            t->faultSought = 1;
        }
        return 0.0;
    }
}

// Evaluates the call at function token f: "(", its arguments (commas between them optional), ")".
// On success the bracket tokens and arguments are removed and f becomes the result; otherwise
// the list is unchanged.
static bool evaluateCall(Reduction* r, ExprOperator* f) {
    const ExprFunction* entry = &functionList[f->type - EXPR_FUNCTION_FIRST];
    ExprOperator* open = f->next;
    if (!open || open->type != EXPR_OPEN || r->callDepth >= MAX_CALL_DEPTH)
        return false;
    double args[2] = {0.0, 0.0};
    ExprOperator* t = open;
    bool ok = true;
    r->callDepth++;
    for (int i = 0; i < entry->arguments && ok; i++) {
        t = t->next;
        if (t && t->type == EXPR_COMMA)
            t = t->next;
        if (!isOperand(t)) // too few arguments (a ")"), or one that is not a value
            ok = false;
        else
            args[i] = operandValue(r, t);
    }
    r->callDepth--;
    ExprOperator* close = ok ? t->next : nullptr;
    if (!close || close->type != EXPR_CLOSE)
        return false;
    double value = computeFunction(entry->id, args[0], args[1]);
    f->end = close->end;
    ExprOperator* stop = close->next;
    while (f->next != stop)
        removeToken(r, f->next);
    setNumber(f, f->negative ? -value : value);
    return true;
}

// Folds the run of "+" and "-" signs starting at first into the operand after the run: first
// becomes the signed number and the rest are removed. Returns first when folded, else the run's
// last sign (no sign of the run can fold then).
static ExprOperator* foldSigns(Reduction* r, ExprOperator* first) {
    ExprOperator* last = first;
    ExprOperator* operand = first;
    bool negative = false;
    while (isSign(operand)) {
        negative ^= operand->type == EXPR_MINUS;
        last = operand;
        operand = operand->next;
    }
    if (!isOperand(operand))
        return last;
    double value = operandValue(r, operand);
    first->end = operand->end;
    ExprOperator* stop = operand->next;
    while (first->next != stop)
        removeToken(r, first->next);
    setNumber(first, negative ? -value : value);
    return first;
}

// The operator at op combines the operands on either side into the left one; false, leaving
// everything standing, when a side is not an operand.
static bool combine(Reduction* r, ExprOperator* op) {
    ExprOperator* before = op->prev;
    ExprOperator* after = op->next;
    if (!isOperand(before) || !isOperand(after))
        return false;
    double x = operandValue(r, before);
    double y = operandValue(r, after); // may evaluate a call, removing tokens after `after`
    double value = 0.0;
    switch (op->type) {
    case EXPR_MULTIPLY:
        value = x * y;
        break;
    case EXPR_DIVIDE:
        value = x / y; // IEEE: infinity or NaN on division by zero
        break;
    case EXPR_PLUS:
        value = x + y;
        break;
    default:
        value = x - y;
        break;
    }
    before->end = after->end;
    removeToken(r, after);
    removeToken(r, op);
    setNumber(before, value);
    return true;
}

static bool passEnds(const ExprOperator* t, const ExprOperator* a) {
    return t->type == EXPR_CLOSE || (t != a && isStandingOpen(t));
}

// Reduces the tokens from a up to the first ")" or standing bracket: signs, calls, * and / left to
// right, then + and - left to right. Then a group's brackets are removed, or kept standing for a
// call or for content that did not reduce to one operand.
static void reduceRange(Reduction* r, ExprOperator* a, ExprOperator* b) {
    r->end = b;
    for (ExprOperator* t = a; t && !passEnds(t, a);) {
        if (isFunction(t)) {
            evaluateCall(r, t);
        } else if (isSign(t) && atSignPosition(t)) {
            t = foldSigns(r, t);
        } else if (t->type == EXPR_MULTIPLY || t->type == EXPR_DIVIDE) {
            if (isSign(t->next))
                foldSigns(r, t->next);
            ExprOperator* before = t->prev;
            if (combine(r, t))
                t = before;
        }
        t = t->next;
    }
    for (ExprOperator* t = a; t && !passEnds(t, a);) {
        if (isSign(t)) {
            ExprOperator* before = t->prev;
            if (combine(r, t))
                t = before;
        }
        t = t->next;
    }
    b = r->end;
    if (a->prev && isFunction(a->prev)) {
        a->callBracket = 1;
        if (b)
            b->callBracket = 1;
    } else if (a->type == EXPR_OPEN && !a->callBracket) {
        bool group = b && b->type == EXPR_CLOSE && !b->callBracket;
        if (group && !(isOperand(a->next) && a->next->next == b)) {
            // Empty, or more than one token left: the brackets stay, so nothing outside combines
            // with what is inside and the expression ends incomplete.
            a->callBracket = 1;
            b->callBracket = 1;
            return;
        }
        if (isOperand(a->next)) { // what is left covers its brackets
            a->next->start = a->start;
            if (group)
                a->next->end = b->end;
        }
        // Otherwise a is a "(" never closed, and b, if a ")", belongs to a group inside that stays.
        removeToken(r, a); // may be the end itself, for a lone "(" left unclosed
        if (group)
            removeToken(r, b);
    }
}

// A ")" with no "(" before it; it stays standing, so the text does not reduce.
static void noteUnopened(ExpressionStore* s, const ExprOperator* close) {
    if (!spansKnown(s))
        return;
    const char* text = s->expression.text;
    char advice[MAX_QUOTE_LENGTH + 16] = "remove it";
    if (s->textLength <= MAX_QUOTE_LENGTH) // the whole text without it
        snprintf(advice, sizeof advice, "write %.*s%s", (int)close->start, text, text + close->end);
    addNote(s, EXPR_NOTE_UNOPENED, close->start, 1, "')' has no '(' before it; %s", advice);
}

// A "(" never closed, one of `count`. A call's fails; the first token's, a group, is read as
// closed at the end and the value stands (so that note alone does not explain an incomplete text);
// another group's "(" stays standing.
static void noteUnclosed(ExpressionStore* s, const ExprOperator* open, size_t count) {
    if (!spansKnown(s))
        return;
    const char* text = s->expression.text;
    size_t length = s->textLength;
    while (length > 0 && strchr(skipCharacters, text[length - 1]))
        length--;
    char advice[2 * MAX_QUOTE_LENGTH + 16] = "add ')' where it ends";
    char last = length > 0 ? text[length - 1] : '\0';
    if (last == '(' || last == ',' || strchr("+-*/", last)) // "1+(": a value is missing too
        snprintf(advice, sizeof advice, "write a value and ')' after it");
    else if (length + count <= MAX_QUOTE_LENGTH) // the whole text with its brackets closed at the end
        snprintf(advice, sizeof advice, "write %.*s%.*s", (int)length, text, (int)count,
                 "))))))))))))))))))))");
    if (isFunction(open->prev)) {
        addNote(s, EXPR_NOTE_UNCLOSED, open->start, 1, "the '(' of %s is not closed, so it is not called; %s",
                functionList[open->prev->type - EXPR_FUNCTION_FIRST].name, advice);
    } else if (!open->prev) {
        bool explained = s->explained;
        addNote(s, EXPR_NOTE_UNCLOSED, open->start, 1,
                "'(' is not closed; it counts as closed at the end; %s", advice);
        s->explained = explained;
    } else {
        addNote(s, EXPR_NOTE_UNCLOSED, open->start, 1, "'(' is not closed; %s", advice);
    }
}

// Reduces every bracket group, innermost first, then the whole list. One walk: the open brackets
// not yet matched are kept on a stack, so a closing bracket pairs with the latest of them.
static void reduceList(ExpressionStore* s) {
    Expression* e = &s->expression;
    Reduction r = {e, nullptr, 0};
    std::vector<ExprOperator*> open;
    open.reserve(s->openCount); // one allocation of the size needed, not doubling as it fills
    for (ExprOperator* t = e->operatorHead; t;) {
        if (t->type == EXPR_OPEN && !t->callBracket) {
            open.push_back(t);
        } else if (t->type == EXPR_CLOSE && !t->callBracket && open.empty()) {
            noteUnopened(s, t);
        } else if (t->type == EXPR_CLOSE && !t->callBracket) {
            ExprOperator* a = open.back();
            open.pop_back();
            ExprOperator* after = t->next; // nothing past the group changes while it is reduced
            reduceRange(&r, a, t);
            t = after;
            continue;
        }
        t = t->next;
    }
    for (size_t i = 0; i < open.size(); i++)
        noteUnclosed(s, open[i], open.size());
    if (e->operatorHead)
        reduceRange(&r, e->operatorHead, e->operatorTail);
}

// ---- finding why a text did not reduce

// Brackets the fault scan follows inside one another; deeper texts get the general note.
static const int MAX_SCAN_DEPTH = 64;

// One bracket the fault scan is inside.
struct ScanFrame {
    const ExprOperator* open; // its "(", or null for the whole text
    const ExprFunction* call; // the function whose arguments it holds, or null for a group
    size_t start;             // where the value it belongs to begins: the function's name or the "("
    int arguments;            // arguments begun so far
    size_t argumentStart[3];  // where the first three begin
};

// The name a function's argument i has in its help: atan2 takes y first, as in C.
static const char* parameterName(const ExprFunction* f, int i) {
    if (f->arguments == 1)
        return "x";
    bool yFirst = strcmp(f->name, "atan2") == 0;
    return (i == 0) == yFirst ? "y" : "x";
}

static void beginArgument(ScanFrame* f, const ExprOperator* t) {
    if (!f->call)
        return;
    if (f->arguments < 3)
        f->argumentStart[f->arguments] = t->start;
    f->arguments++;
}

// A call with too few or too many arguments, its ")" at close (null when never closed).
static void noteArguments(ExpressionStore* s, const ScanFrame* f, const ExprOperator* close) {
    const ExprFunction* call = f->call;
    size_t end = close ? close->start : s->textLength;
    char written[4 * MAX_QUOTE_LENGTH + 16];
    int used = snprintf(written, sizeof written, "%s(", call->name);
    for (int i = 0; i < call->arguments; i++) {
        const char* part = parameterName(call, i);
        Quote argument;
        if (i < f->arguments) {
            size_t partEnd = (i + 1 < f->arguments) ? f->argumentStart[i + 1] : end;
            argument = quotePart(s, f->argumentStart[i], partEnd);
            part = argument.text;
        }
        used += snprintf(written + used, sizeof written - used, "%s%s", i ? ", " : "", part);
    }
    snprintf(written + used, sizeof written - used, ")");
    char given[32] = "none";
    if (f->arguments > 0)
        snprintf(given, sizeof given, "%d", f->arguments);
    // Too many: the place is the first argument too many, where the cut goes.
    size_t offset = f->arguments > call->arguments ? f->argumentStart[call->arguments] : f->start;
    addNote(s, EXPR_NOTE_ARGUMENTS, offset,
            f->arguments > call->arguments ? end - offset : strlen(call->name),
            "%s takes %d argument%s (%s%s%s), given %s; write %s", call->name, call->arguments,
            call->arguments == 1 ? "" : "s", parameterName(call, 0), call->arguments == 2 ? ", " : "",
            call->arguments == 2 ? parameterName(call, 1) : "", given, written);
}

// Two values side by side: the one beginning at leftStart, and t.
static void noteMissingOperator(ExpressionStore* s, size_t leftStart, const ExprOperator* t) {
    const char* text = s->expression.text;
    size_t rightEnd = t->end;
    if (t->type == EXPR_OPEN || isFunction(t)) {
        // A bracket or a call: up to its ")", when that comes soon.
        rightEnd = t->start + MAX_QUOTE_LENGTH + 1;
        int depth = 0;
        for (size_t i = t->start; i < s->textLength && i <= t->start + MAX_QUOTE_LENGTH; i++) {
            depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
            if (text[i] == ')' && depth == 0) {
                rightEnd = i + 1;
                break;
            }
        }
        if (rightEnd > s->textLength)
            rightEnd = s->textLength;
    }
    Quote left = quotePart(s, leftStart, t->start, true), right = quotePart(s, t->start, rightEnd);
    addNote(s, EXPR_NOTE_MISSING_OPERATOR, t->start, rightEnd - t->start,
            "no operator between %s and %s; write %s*%s, or another operator between them", left.text,
            right.text, left.text, right.text);
}

// An operator with no value on its right (at the end, or before ")" or ",").
static void noteNothingAfter(ExpressionStore* s, const ExprOperator* op) {
    addNote(s, EXPR_NOTE_MISSING_OPERAND, op->start, 1,
            "'%c' has no value after it; write a value after it, or remove it",
            s->expression.text[op->start]);
}

// A "*" or "/" at t with no value on its left: prev is what stands before it (maybe null), and
// leftStart where the value before prev begins, when prev is an operator after a value.
static void noteNothingBefore(ExpressionStore* s, const ExprOperator* prev, size_t leftStart,
                              bool valueBefore, const ExprOperator* t) {
    const char* text = s->expression.text;
    char c = text[t->start];
    if (prev && prev->type == EXPR_MULTIPLY && t->type == EXPR_MULTIPLY) {
        // "2**3": a power written as in other languages.
        Quote left = {"x"}, right = {"y"};
        if (valueBefore)
            left = quotePart(s, leftStart, prev->start, true);
        const ExprOperator* next = t->next;
        if (next && (next->type == EXPR_NUMBER || next->type == EXPR_VARIABLE))
            right = quote(text + next->start, next->end - next->start);
        addNote(s, EXPR_NOTE_MISSING_OPERAND, prev->start, 2,
                "** is not an operator (there is no power operator); write pow(%s, %s)", left.text,
                right.text);
    } else if (prev && (prev->type == EXPR_MULTIPLY || prev->type == EXPR_DIVIDE)) {
        addNote(s, EXPR_NOTE_MISSING_OPERAND, t->start, 1,
                "'%c' follows '%c' with no value between them; remove one of them", c, text[prev->start]);
    } else {
        addNote(s, EXPR_NOTE_MISSING_OPERAND, t->start, 1,
                "'%c' has no value before it; write a value before it, or remove it", c);
    }
}

// A comma between two values outside a call's brackets.
static void noteCommaOutside(ExpressionStore* s, const ExprOperator* prev, const ExprOperator* comma) {
    const char* text = s->expression.text;
    const ExprOperator* next = comma->next;
    // "1,5": a decimal comma, when a whole number stands on either side.
    bool decimal = prev && next && prev->type == EXPR_NUMBER && next->type == EXPR_NUMBER;
    for (size_t i = prev ? prev->start : 0; decimal && i < prev->end; i++)
        decimal = isDigit(text[i]);
    for (size_t i = next ? next->start : 0; decimal && i < next->end; i++)
        decimal = isDigit(text[i]);
    if (decimal)
        addNote(s, EXPR_NOTE_COMMA, comma->start, 1,
                "a comma only separates a call's arguments; for a decimal write %s.%s",
                quote(text + prev->start, prev->end - prev->start).text,
                quote(text + next->start, next->end - next->start).text);
    else
        addNote(
            s, EXPR_NOTE_COMMA, comma->start, 1,
            "a comma only separates a call's arguments, as in pow(2, 3); remove it, or write an operator");
}

// Whether t is a name bound to nothing written with "(" after it, which cutting noted as a call.
static bool meantAsCall(const ExpressionStore* s, const ExprOperator* t) {
    if (t->type != EXPR_VARIABLE || t->boundVariable)
        return false;
    const char* text = s->expression.text;
    size_t at = t->start + (text[t->start] == '+' || text[t->start] == '-');
    if (!isNameStart(text[at])) // "(foo)": the name was in brackets of its own
        return false;
    size_t after = t->end;
    while (text[after] && strchr(skipCharacters, text[after]))
        after++;
    return text[after] == '(';
}

// Looks from `from` for the first place where the tokens left standing break the rules of an
// expression, and notes it with what to write instead. With oneValue, `from` is a function whose
// call failed, and the scan ends with its ")". Gives up after `budget` tokens or MAX_SCAN_DEPTH
// brackets. Brackets never opened or never closed were noted when the brackets were paired, so
// they are passed over here. True when a note was made.
static bool findFault(ExpressionStore* s, const ExprOperator* from, bool oneValue, long budget) {
    ScanFrame frames[MAX_SCAN_DEPTH];
    int depth = 0;
    frames[0] = ScanFrame{nullptr, nullptr, 0, 0, {0, 0, 0}};
    const ExprOperator* prev = nullptr;
    bool value = false;    // a value stands just before t
    size_t valueStart = 0; // where the last value began
    for (const ExprOperator* t = from; t; prev = t, t = t->next) {
        if (--budget < 0)
            return false;
        ScanFrame* f = &frames[depth];
        bool begins = prev == f->open || (prev && prev->type == EXPR_COMMA);
        if (isOperand(t) || t->type == EXPR_OPEN) {
            if (value && !f->call) {
                // "abs(2)" with abs bound to nothing was noted as a call that was meant.
                if (!meantAsCall(s, prev)) {
                    noteMissingOperator(s, valueStart, t);
                    return true;
                }
            }
            if (value || begins)
                beginArgument(f, t); // in a call, two values side by side are two arguments
            if (isFunction(t) && (!t->next || t->next->type != EXPR_OPEN)) {
                const ExprOperator* next = t->next;
                const char* name = functionList[t->type - EXPR_FUNCTION_FIRST].name;
                if (next && (next->type == EXPR_NUMBER || next->type == EXPR_VARIABLE))
                    addNote(s, EXPR_NOTE_NO_CALL, t->start, t->end - t->start,
                            "%s takes its argument in brackets; write %s(%s)", name, name,
                            quote(s->expression.text + next->start, next->end - next->start).text);
                else
                    addNote(s, EXPR_NOTE_NO_CALL, t->start, t->end - t->start,
                            "%s is a function; call it with its arguments in brackets, as in %s(%s%s)", name,
                            name, parameterName(&functionList[t->type - EXPR_FUNCTION_FIRST], 0),
                            functionList[t->type - EXPR_FUNCTION_FIRST].arguments == 2 ? ", y" : "");
                return true;
            }
            if (isFunction(t) || t->type == EXPR_OPEN) {
                if (depth + 1 >= MAX_SCAN_DEPTH)
                    return false;
                const ExprOperator* open = isFunction(t) ? t->next : t;
                frames[++depth] =
                    ScanFrame{open,
                              isFunction(t) ? &functionList[t->type - EXPR_FUNCTION_FIRST] : nullptr,
                              t->start,
                              0,
                              {0, 0, 0}};
                if (isFunction(t)) {
                    prev = t;
                    t = t->next; // the call's "("
                }
                value = false;
                continue;
            }
            value = true;
            valueStart = t->start;
            continue;
        }
        switch (t->type) {
        case EXPR_CLOSE:
            if (depth == 0) { // never opened: noted when brackets were paired
                value = true;
                valueStart = t->start;
                break;
            }
            if (!value) {
                if (prev == f->open && f->call)
                    noteArguments(s, f, t);
                else if (prev == f->open)
                    addNote(s, EXPR_NOTE_EMPTY_BRACKETS, f->open->start, t->end - f->open->start,
                            "empty brackets; write a value between them, or remove them");
                else if (prev->type == EXPR_COMMA)
                    addNote(s, EXPR_NOTE_COMMA, prev->start, 1,
                            "a comma with no argument after it; remove it");
                else
                    noteNothingAfter(s, prev);
                return true;
            }
            if (f->call && f->arguments != f->call->arguments) {
                noteArguments(s, f, t);
                return true;
            }
            valueStart = f->start;
            depth--;
            if (oneValue && depth == 0)
                return false;
            break;
        case EXPR_COMMA:
            if (!f->call) {
                noteCommaOutside(s, value ? prev : nullptr, t);
                return true;
            }
            if (!value && prev != f->open) { // a leading comma is allowed, as "pow(, 2, 3)" reads
                if (prev->type == EXPR_COMMA)
                    addNote(s, EXPR_NOTE_COMMA, t->start, 1,
                            "two commas with no argument between them; remove one");
                else
                    noteNothingAfter(s, prev);
                return true;
            }
            value = false;
            break;
        case EXPR_MULTIPLY:
        case EXPR_DIVIDE:
            if (!value) {
                bool valueBefore = prev && (prev->type == EXPR_MULTIPLY || prev->type == EXPR_DIVIDE) &&
                                   prev->prev && prev->prev != f->open &&
                                   (isOperand(prev->prev) || prev->prev->type == EXPR_CLOSE);
                noteNothingBefore(s, prev, valueStart, valueBefore, t);
                return true;
            }
            value = false;
            break;
        default: // "+" or "-": a sign where no value stands before it
            if (!value && begins)
                beginArgument(f, t);
            value = false;
            break;
        }
    }
    if (prev && !value && prev->type != EXPR_OPEN && prev->type != EXPR_COMMA && !isFunction(prev)) {
        noteNothingAfter(s, prev); // "1+" or a lone "-"
        return true;
    }
    // The innermost call, never closed, may lack arguments as well.
    const ScanFrame* f = &frames[depth];
    if (value && f->call && f->arguments != f->call->arguments) {
        noteArguments(s, f, nullptr);
        return true;
    }
    return false;
}

// ---- expressions

Expression* exprNewExpression(const char* text) {
    ExpressionStore* s = new ExpressionStore();
    Expression* e = &s->expression;
    e->text = copyText(text ? text : "");
    s->textLength = strlen(e->text);
    exprAddVariable(e, "M_PI", &pi);
    return e;
}

ExprVariable* exprAddVariable(Expression* expression, const char* name, double* target) {
    if (!expression || !name || !target)
        return nullptr;
    ExprVariable* v = new ExprVariable();
    v->target = target;
    v->name = copyText(name);
    v->prev = expression->variableTail;
    if (expression->variableTail)
        expression->variableTail->next = v;
    else
        expression->variableHead = v;
    expression->variableTail = v;
    return v;
}

double exprCalculateExpression(Expression* expression) {
    assert(expression);
    ExpressionStore* s = storeOf(expression);
    Expression* e = expression;
    // Every evaluation cuts the text afresh, so evaluating twice gives the same result.
    freeTokens(s);
    s->openCount = 0;
    s->noteCount = 0;
    s->failedCall = false;
    s->explained = false;
    bool refused = false;
    bool whole = cutText(s, &refused);
    if (refused)
        freeTokens(s);
    if (whole)
        reduceList(s);

    Reduction r = {e, nullptr, 0};
    ExprOperator* first = e->operatorHead;
    if (!first) {
        // Nothing to evaluate: an empty or blank text, or one refused.
        e->result = 0.0;
        e->incomplete = 1;
        if (whole)
            addNote(s, EXPR_NOTE_EMPTY, 0, s->textLength, "the expression is empty; write a value");
    } else if (!first->next) {
        if (first->type == EXPR_VARIABLE)
            first->value = operandValue(&r, first);
        e->result = first->value;
        // A lone operator, bracket or comma is no value, nor a function never called.
        e->incomplete = (whole && (first->type == EXPR_NUMBER || first->type == EXPR_VARIABLE)) ? 0 : 1;
    } else {
        e->result = first->value;
        e->incomplete = 1;
    }
    if (s->failedCall)
        e->incomplete = 1; // an operator took a call that failed as 0
    // Say why, unless a note made on the way has: the tokens left standing show where.
    if (e->incomplete && !s->explained && whole && first && spansKnown(s))
        findFault(s, first, false, LONG_MAX);
    if (e->incomplete && !s->explained)
        addNote(s, EXPR_NOTE_NO_VALUE, 0, s->textLength, "the expression does not reduce to one value");
    return e->result;
}

void exprFreeExpression(Expression* expression) {
    if (!expression)
        return;
    ExpressionStore* s = storeOf(expression);
    arenaFree(&s->tokens);
    arenaFree(&s->texts);
    ExprVariable* v = expression->variableHead;
    while (v) {
        ExprVariable* next = v->next;
        delete[] v->name;
        delete v;
        v = next;
    }
    delete[] expression->text;
    delete s;
}

const ExprNote* exprGetNote(const Expression* expression, int index) {
    if (!expression)
        return nullptr;
    const ExpressionStore* s = storeOf(expression);
    return (index >= 0 && index < s->noteCount) ? &s->notes[index] : nullptr;
}

size_t exprFormatNumber(double value, char* out, size_t size) {
    if (isnan(value))
        return snprintf(out, size, "nan");
    if (isinf(value))
        return snprintf(out, size, value < 0 ? "-inf" : "inf");
    // The fewest significant digits that read back, as "-d.ddde+XX".
    char scientific[40];
    for (int precision = 0; precision <= 17; precision++) {
        snprintf(scientific, sizeof scientific, "%.*e", precision, value);
        if (strtod(scientific, nullptr) == value)
            break;
    }
    const char* p = scientific;
    bool negative = *p == '-';
    p += negative;
    char digits[24];
    int count = 0;
    for (; *p && *p != 'e'; p++)
        if (*p != '.' && count < (int)sizeof digits)
            digits[count++] = *p;
    int exponent = *p ? atoi(p + 1) : 0; // the point goes after digit number exponent + 1
    // At most "-0." and 323 zeros before 18 digits, or 309 digits: 400 bytes hold any double.
    char text[400];
    size_t n = 0;
    auto put = [&](char c) {
        if (n < sizeof text - 1)
            text[n++] = c;
    };
    if (negative)
        put('-');
    if (exponent < 0) {
        put('0');
        put('.');
        for (int i = 0; i < -exponent - 1; i++)
            put('0');
        for (int i = 0; i < count; i++)
            put(digits[i]);
    } else {
        for (int i = 0; i < count || i <= exponent; i++) {
            if (i == exponent + 1)
                put('.');
            put(i < count ? digits[i] : '0');
        }
    }
    text[n] = '\0';
    return snprintf(out, size, "%s", text);
}

const ExprFunction* exprGetFunction(int index) {
    return (index >= 0 && index < FUNCTION_COUNT) ? &functionList[index] : nullptr;
}
