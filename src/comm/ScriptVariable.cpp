/*
 * Turns one expression text into a number by trying fixed scan patterns in turn; the first that
 * reads all its operands decides the result, and a text that fits none leaves the stored value
 * alone.
 */
#include "comm/ScriptVariable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The inverse-time characteristics of IEC 60255: time multiplier k, pick-up Is, current I.
double VeryInverse(double k, double is, double i) { return k * 13.5 / (i / is - 1.0); }
double ExtremelyInverse(double k, double is, double i) { return k * 80.0 / ((i / is) * (i / is) - 1.0); }
double LongTimeInverse(double k, double is, double i) { return k * 120.0 / (i / is - 1.0); }
// With k = 1 and i twice is, the divisor is 2^0.02 - 1, about 0.01396, so the result is about
// 10.03.
double NormalInverse(double k, double is, double i) { return k * 0.14 / (std::pow(i / is, 0.02) - 1.0); }

} // namespace

bool CScriptVariable::EvaluateExpression(std::string_view text)
{
    // The forms are matched as C patterns, so the text must end in a NUL.
    const std::string line(text);
    const char* s = line.c_str();
    float a = 0;
    float b = 0;
    float c = 0;
    double value = 0;
    // The order matters, because sscanf ignores whatever follows a match. A plain "%f" tried first
    // would take "2 * 3" as 2, so it comes last. The two-value MAX would take "MAX(1,2,9)" as 2,
    // so the three-value form precedes it. Blanks around an operator are optional.
    if (std::sscanf(s, "%f * %f", &a, &b) == 2)
        value = double{a} * b;
    else if (std::sscanf(s, "%f / %f", &a, &b) == 2)
        value = double{a} / b;
    else if (std::sscanf(s, "%f + %f", &a, &b) == 2)
        value = double{a} + b;
    else if (std::sscanf(s, "%f - %f", &a, &b) == 2)
        value = double{a} - b;
    else if (std::sscanf(s, "VI(%f,%f,%f)", &a, &b, &c) == 3)
        value = VeryInverse(a, b, c);
    else if (std::sscanf(s, "EI(%f,%f,%f)", &a, &b, &c) == 3)
        value = ExtremelyInverse(a, b, c);
    else if (std::sscanf(s, "LTI(%f,%f,%f)", &a, &b, &c) == 3)
        value = LongTimeInverse(a, b, c);
    else if (std::sscanf(s, "NI(%f,%f,%f)", &a, &b, &c) == 3)
        value = NormalInverse(a, b, c);
    else if (std::sscanf(s, "MAX(%f,%f,%f)", &a, &b, &c) == 3)
        value = std::max({a, b, c});
    else if (std::sscanf(s, "MIN(%f,%f,%f)", &a, &b, &c) == 3)
        value = std::min({a, b, c});
    else if (std::sscanf(s, "MAX(%f,%f)", &a, &b) == 2)
        value = std::max(a, b);
    else if (std::sscanf(s, "MIN(%f,%f)", &a, &b) == 2)
        value = std::min(a, b);
    else if (std::sscanf(s, "%f", &a) == 1)
        value = a;
    else
        return false;
    m_value = value;
    return true;
}
