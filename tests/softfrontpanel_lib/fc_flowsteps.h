// Steps for the modal answerer that walk the connection flow: answer a message box by the text of
// a button, fill the address dialog, pick a card in the selection dialog.
#pragma once

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "boxsteps.h"
#include "qx2150fp_fcEnterAddress.h"
#include "qx2150fp_fcEnterAddressFc.h"
#include "qx2150fp_fcSelect.h"

// The modal widget as a T, or null after failing the test and closing it.
template <class T> T *expectModal(QWidget *w, const char *what)
{
    if (auto *t = qobject_cast<T *>(w))
        return t;
    QTest::qFail(what, __FILE__, __LINE__);
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    return nullptr;
}

// Answers a message box by clicking the button labelled `button`; records what it saw.
inline ModalAnswerer::Step clickBox(const QString &button, SeenBox *seen = nullptr)
{
    return [=](QWidget *w) {
        auto *box = expectModal<QMessageBox>(w, "a message box was expected");
        if (!box)
            return;
        if (seen)
            *seen = readBox(box);
        if (QAbstractButton *b = buttonWithText(box, button))
            b->click();
        else {
            QTest::qFail(qPrintable("no button " + button), __FILE__, __LINE__);
            box->reject();
        }
    };
}

// Fills the address dialog's rows (descriptor, card number) and the count, then presses OK or
// Cancel.
inline ModalAnswerer::Step fillAddress(const QList<QPair<QString, int>> &rows, bool ok = true,
                                       QStringList *shown = nullptr)
{
    return [=](QWidget *w) {
        auto *dialog = expectModal<qx2150fp_fcEnterAddress>(w, "the address dialog was expected");
        if (!dialog)
            return;
        if (shown) {
            shown->clear();
            for (int i = 0; i < qx2150fp_fcEnterAddress::maxRows && dialog->rows[i]; ++i)
                shown->append(dialog->rows[i]->descriptorBox->currentText() + QLatin1Char('|') +
                              dialog->rows[i]->fcNumberBox->currentText());
        }
        for (int i = 0; i < rows.size(); ++i) {
            dialog->rows[i]->descriptorBox->setEditText(rows[i].first);
            dialog->rows[i]->fcNumberBox->setCurrentIndex(rows[i].second);
        }
        if (!rows.isEmpty())
            dialog->countBox->setCurrentIndex(int(rows.size()) - 1);
        if (ok)
            dialog->accept();
        else
            dialog->reject();
    };
}

// Double-clicks the position whose column-1 data is `descriptor` and card number `number`, or
// cancels the selection dialog when `descriptor` is empty.
inline ModalAnswerer::Step pickCard(const QString &descriptor, int number)
{
    return [=](QWidget *w) {
        auto *dialog = expectModal<qx2150fp_fcSelect>(w, "the selection dialog was expected");
        if (!dialog)
            return;
        if (descriptor.isEmpty()) {
            dialog->cancelButton->click();
            return;
        }
        QTreeWidgetItemIterator it(dialog->treeWidget);
        for (; *it; ++it) {
            QTreeWidgetItem *item = *it;
            if (item->data(1, Qt::StatusTipRole).toString() == descriptor &&
                item->data(0, Qt::StatusTipRole).toInt() == number) {
                dialog->treeWidget->setCurrentItem(item);
                dialog->dblClick(item);
                return;
            }
        }
        QTest::qFail("no such card in the tree", __FILE__, __LINE__);
        dialog->reject();
    };
}
