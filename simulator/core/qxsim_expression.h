// The search expressions of viFindRsrc: '?' any one character, '*' and '+' repeat what precedes
// them, [...] and [^...] character classes, '|' alternatives, (...) groups, '\' escapes the next
// character. Matching is on the whole descriptor and ignores case.
#pragma once

#include <QByteArray>
#include <QRegularExpression>

namespace qxsim::core {

// False when the expression is not valid (VI_ERROR_INV_EXPR).
bool compileExpression(const QByteArray &expression, QRegularExpression *out);

} // namespace qxsim::core
