// The overview window: a table view over the overview model, with copying of the selection and
// the request for a channel's plot.
#include "qx4716fp_overview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

qx4716fp_overview::qx4716fp_overview(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("overview"));
    setWindowTitle(QStringLiteral("Overview of all channels"));
    m_model = new qx4716fp_overviewModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("overviewTable"));
    m_view->setAccessibleName(QStringLiteral("Statistics of the enabled channels"));
    m_view->setModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    // Columns fit their texts as they change length, so that no figure is cut.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_view->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(1100, 280);

    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) {
        const int channel = m_model->channelOfRow(index.row());
        if (channel >= 0)
            emit plotRequested(channel);
    });
}

int qx4716fp_overview::selectedChannel() const
{
    return m_model->channelOfRow(m_view->currentIndex().row());
}

void qx4716fp_overview::copySelection() const
{
    const QString text = m_model->tabSeparated(m_view->selectionModel()->selectedIndexes());
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

bool qx4716fp_overview::eventFilter(QObject *watched, QEvent *event)
{
    // The view's own copy would take the current cell alone, without its header.
    if (watched == m_view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void qx4716fp_overview::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}
