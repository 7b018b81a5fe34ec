// The ordering of VISA resource descriptors used to sort the search's result.
#include "qx2150fp_resourceOrder.h"

#include <array>
#include <climits>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(const QString &text, qsizetype pos)
{
    return pos < text.size() && text.at(pos) >= QLatin1Char('0') &&
           text.at(pos) <= QLatin1Char('9');
}

// Reads the decimal digits at `pos` (advancing it); the value saturates at INT_MAX.
int readDigits(const QString &text, qsizetype &pos)
{
    qint64 value = 0;
    while (isDigit(text, pos)) {
        value = qMin<qint64>(value * 10 + (text.at(pos).unicode() - '0'), INT_MAX);
        ++pos;
    }
    return int(value);
}

struct DescriptorParts
{
    QString kind;                    // upper case
    std::array<int, 5> numbers = {}; // board, then the four address numbers (LAN only)
};

DescriptorParts parse(const QString &text)
{
    DescriptorParts parts;
    qsizetype pos = 0;
    while (pos < text.size() && isAsciiLetter(text.at(pos)))
        ++pos;
    parts.kind = text.left(pos).toUpper();

    // Board: an optionally signed decimal number right after the kind.
    qsizetype boardPos = pos;
    bool negative = false;
    if (boardPos < text.size() &&
        (text.at(boardPos) == QLatin1Char('+') || text.at(boardPos) == QLatin1Char('-'))) {
        negative = text.at(boardPos) == QLatin1Char('-');
        ++boardPos;
    }
    if (!isDigit(text, boardPos))
        return parts; // no board: every number is 0
    pos = boardPos;
    const int board = readDigits(text, pos);
    // -INT_MAX is representable; the saturated magnitude keeps the negation defined.
    parts.numbers[0] = negative ? -board : board;

    if (parts.kind != QLatin1String("TCPIP"))
        return parts;
    if (text.mid(pos, 2) != QLatin1String("::"))
        return parts;
    pos += 2;
    for (int i = 1; i <= 4; ++i) {
        if (i > 1) {
            if (pos >= text.size() || text.at(pos) != QLatin1Char('.'))
                break;
            ++pos;
        }
        if (!isDigit(text, pos))
            break;
        parts.numbers[i] = readDigits(text, pos);
    }
    return parts;
}

bool isBoardOrderedKind(const QString &kind)
{
    static const char *const kinds[] = {"VXI", "GPIB", "SOCKET", "BACKPLANE", "PXI", "ASRL"};
    for (const char *k : kinds) {
        if (kind == QLatin1String(k))
            return true;
    }
    return false;
}

} // namespace

bool resourceLessThan(const QString &a, const QString &b)
{
    const DescriptorParts pa = parse(a);
    const DescriptorParts pb = parse(b);
    // Comparing the whole texts here would mix case-sensitive text order with case-insensitive
    // kinds and break transitivity; the kinds alone keep the ordering consistent.
    if (pa.kind != pb.kind)
        return pa.kind < pb.kind;
    if (pa.kind == QLatin1String("TCPIP"))
        return pa.numbers < pb.numbers;
    if (isBoardOrderedKind(pa.kind))
        return pa.numbers[0] < pb.numbers[0];
    return a < b;
}
