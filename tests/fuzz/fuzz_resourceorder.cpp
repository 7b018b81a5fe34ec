// Fuzzes the descriptor ordering: every pair and triple of descriptors taken from the input must
// obey the laws of a strict weak ordering, and sorting a list of them must stay in bounds.
#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "qx2150fp_resourceOrder.h"

namespace {

void fail(const char *law, const QString &a, const QString &b, const QString &c = QString())
{
    std::fprintf(stderr, "resourceLessThan breaks %s\n  a = \"%s\"\n  b = \"%s\"\n  c = \"%s\"\n",
                 law, qPrintable(a), qPrintable(b), qPrintable(c));
    std::abort();
}

bool equivalent(const QString &a, const QString &b)
{
    return !resourceLessThan(a, b) && !resourceLessThan(b, a);
}

void checkTriple(const QString &a, const QString &b, const QString &c)
{
    if (resourceLessThan(a, b) && resourceLessThan(b, c) && !resourceLessThan(a, c))
        fail("transitivity", a, b, c);
    if (equivalent(a, b) && equivalent(b, c) && !equivalent(a, c))
        fail("transitivity of equivalence", a, b, c);
}

} // namespace

// Input: descriptors separated by newlines. A first byte of 'U' decodes the rest as UTF-8 (a
// typed descriptor can hold any character), anything else as Latin-1 (what VISA returns).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool utf8 = data[0] == 'U';
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    QList<QString> items = text.split(QLatin1Char('\n'));
    if (items.size() > 64)
        items.resize(64);

    for (const QString &a : items) {
        if (resourceLessThan(a, a))
            fail("irreflexivity", a, a);
        for (const QString &b : items) {
            if (resourceLessThan(a, b) && resourceLessThan(b, a))
                fail("asymmetry", a, b);
        }
    }
    // Triples are cubic: the first eight items are enough to find any broken law.
    const qsizetype n = std::min<qsizetype>(items.size(), 8);
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = 0; j < n; ++j)
            for (qsizetype k = 0; k < n; ++k)
                checkTriple(items[i], items[j], items[k]);

    // The search sorts with this ordering; a broken one lets std::sort run off the list.
    std::sort(items.begin(), items.end(), resourceLessThan);
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (resourceLessThan(items[i], items[i - 1]))
            fail("sorted order", items[i - 1], items[i]);
    }
    return 0;
}
