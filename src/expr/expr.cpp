// Expression evaluator: cuts a text into a doubly linked token list and reduces the list in place,
// bracket groups innermost first, then * / and function calls, then + -, until one number is left.
// Depends only on the C maths library. Any text is accepted: what does not reduce to one value
// leaves several tokens and marks the expression incomplete. Tokens and their texts live in blocks
// owned by the expression, so memory and time grow linearly with the text.
#include "expr/expr.h"

#include <assert.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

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

// ---- cutting the text into tokens

static ExprOperator* appendToken(ExpressionStore* s, int type, const char* text, size_t length) {
    Expression* e = &s->expression;
    ExprOperator* t = new (arenaTake(&s->tokens, sizeof(ExprOperator), alignof(ExprOperator))) ExprOperator();
    t->type = type;
    t->text = static_cast<char*>(arenaTake(&s->texts, length + 1, 1));
    memcpy(t->text, text, length);
    t->text[length] = '\0';
    t->prev = e->operatorTail;
    if (e->operatorTail)
        e->operatorTail->next = t;
    else
        e->operatorHead = t;
    e->operatorTail = t;
    return t;
}

static void addNote(ExpressionStore* s, int kind, size_t offset, size_t length) {
    if (s->noteCount < MAX_NOTES - 1)
        s->notes[s->noteCount++] = {kind, offset, length};
    else if (s->noteCount == MAX_NOTES - 1)
        s->notes[s->noteCount++] = {EXPR_NOTE_MORE, offset, 0};
}

// Whether a name already has its EXPR_NOTE_UNBOUND among the notes kept.
static bool unboundNoted(const ExpressionStore* s, const char* name, size_t length) {
    for (int i = 0; i < s->noteCount; i++) {
        const ExprNote& n = s->notes[i];
        if (n.kind == EXPR_NOTE_UNBOUND && n.length == length &&
            memcmp(s->expression.text + n.offset, name, length) == 0)
            return true;
    }
    return false;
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
            addNote(s, EXPR_NOTE_SECOND_POINT, c->start - e->text, length);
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
            if (!t->boundVariable && at >= c->quietUntil && !unboundNoted(s, at, length - sign))
                addNote(s, EXPR_NOTE_UNBOUND, at - e->text, length - sign);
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
                    addNote(s, EXPR_NOTE_EXPONENT, c.start - e->text, p + exponent - c.start);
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
            addNote(s, EXPR_NOTE_CHARACTER, p - e->text, 1);
            return false;
        }
        if (c.pending == PENDING_NAME) {
            // Refused rather than cut: a shortened name would be another variable.
            const char* name = c.start + (*c.start == '+' || *c.start == '-');
            if (p + 1 - name > EXPR_MAX_NAME_LENGTH) {
                const char* end = p + 1;
                while (isNameCharacter(*end))
                    end++;
                addNote(s, EXPR_NOTE_LONG_NAME, name - e->text, end - name);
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

// The value a token stands for as an operand; a function token's call is evaluated first.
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
        if (isFunction(t) && evaluateCall(r, t))
            return t->value;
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
        removeToken(r, a); // may be the end itself, for a lone "(" left unclosed
        if (r->end && r->end->type == EXPR_CLOSE)
            removeToken(r, r->end);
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
        } else if (t->type == EXPR_CLOSE && !t->callBracket && !open.empty()) {
            ExprOperator* a = open.back();
            open.pop_back();
            ExprOperator* after = t->next; // nothing past the group changes while it is reduced
            reduceRange(&r, a, t);
            t = after;
            continue;
        }
        t = t->next;
    }
    if (e->operatorHead)
        reduceRange(&r, e->operatorHead, e->operatorTail);
}

// ---- expressions

Expression* exprNewExpression(const char* text) {
    ExpressionStore* s = new ExpressionStore();
    Expression* e = &s->expression;
    e->text = copyText(text ? text : "");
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
    } else if (!first->next) {
        if (first->type == EXPR_VARIABLE)
            first->value = operandValue(&r, first);
        e->result = first->value;
        // A lone operator, bracket or comma is no value.
        e->incomplete = (whole && isOperand(first)) ? 0 : 1;
    } else {
        e->result = first->value;
        e->incomplete = 1;
    }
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

const ExprFunction* exprGetFunction(int index) {
    return (index >= 0 && index < FUNCTION_COUNT) ? &functionList[index] : nullptr;
}
