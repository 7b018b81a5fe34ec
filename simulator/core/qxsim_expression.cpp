// Translation of a VISA search expression into a regular expression.
#include "qxsim_expression.h"

namespace qxsim::core {

// Translates one character at a time, so that "USB?*INSTR" becomes "USB.*INSTR". Early failures
// leave *out untouched.
bool compileExpression(const QByteArray &expression, QRegularExpression *out)
{
    if (expression.isEmpty() || expression.contains('{'))
        return false; // attribute expressions are not supported
    QString re;
    bool inClass = false;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (inClass) {
            if (c == ']')
                inClass = false;
            // An escaped character is taken here as a pair, so "\]" does not close the class.
            if (c == '\\' && i + 1 < expression.size()) {
                re += QRegularExpression::escape(QString(QLatin1Char(expression[++i])));
                continue;
            }
            // A '[' inside a class is an ordinary member; left bare, the regex engine could read
            // "[:" as the start of a POSIX class name.
            re += c == '[' ? QStringLiteral("\\[") : QString(QLatin1Char(c));
            continue;
        }
        switch (c) {
        case '?':
            re += QLatin1Char('.');
            break;
        case '*':
        case '+':
        case '|':
        case '(':
        case ')':
            re += QLatin1Char(c);
            break;
        case '[':
            inClass = true;
            re += QLatin1Char('[');
            // Only a '^' directly after the bracket negates the class.
            if (i + 1 < expression.size() && expression[i + 1] == '^') {
                re += QLatin1Char('^');
                ++i;
            }
            if (i + 1 < expression.size() && expression[i + 1] == ']') {
                re += QStringLiteral("\\]"); // a leading ']' is a member of the class
                ++i;
            }
            break;
        case '\\':
            if (++i >= expression.size())
                return false;
            re += QRegularExpression::escape(QString(QLatin1Char(expression[i])));
            break;
        default:
            re += QRegularExpression::escape(QString(QLatin1Char(c)));
        }
    }
    // The class was never closed, or a repeat sign stands first with nothing before it to repeat.
    if (inClass || re.startsWith(QLatin1Char('*')) || re.startsWith(QLatin1Char('+')))
        return false;
    *out = QRegularExpression(QRegularExpression::anchoredPattern(re),
                              QRegularExpression::CaseInsensitiveOption);
    // Errors not looked for above, such as an unbalanced group, are found by the regex compiler.
    return out->isValid();
}

} // namespace qxsim::core
