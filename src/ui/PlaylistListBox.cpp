#include "ui/PlaylistListBox.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/ShownText.h"

namespace rorizu::ui {

PlaylistModel::PlaylistModel(Playlist& playlist, QObject* parent) : QAbstractListModel(parent), playlist_(playlist)
{
    playlist_.SetObserver(this);
}

PlaylistModel::~PlaylistModel()
{
    playlist_.SetObserver(nullptr);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : playlist_.Count();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= playlist_.Count()) return {};
    // Names are file-system bytes; shown as the file manager shows them, and as much of them as a
    // row can show, so that a repaint costs the same whatever the line.
    return ShownText(playlist_.Shown(index.row()));
}

void PlaylistModel::BeginInsert(int index)
{
    editing_ = true;
    beginInsertRows({}, index, index);
}

void PlaylistModel::EndInsert()
{
    endInsertRows();
    // The view's selection moved with its row; the store shifts its current entry next.
    editing_ = false;
}

void PlaylistModel::BeginRemove(int index)
{
    editing_ = true;
    beginRemoveRows({}, index, index);
}

void PlaylistModel::EndRemove()
{
    endRemoveRows();
    EditDone();
}

void PlaylistModel::BeginReset()
{
    editing_ = true;
    beginResetModel();
}

void PlaylistModel::EndReset()
{
    endResetModel();
    EditDone();
}

void PlaylistModel::EditDone()
{
    editing_ = false;
    // Whatever the view did to its selection during a removal, it shows the store's current entry.
    CurrentChanged(playlist_.ItemIndex());
}

void PlaylistModel::CurrentChanged(int index)
{
    if (OnCurrentChanged) OnCurrentChanged(index);
}

PlaylistListBox::PlaylistListBox(Playlist& playlist, QWidget* parent)
    : QListView(parent), playlist_(playlist), model_(playlist, this)
{
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    model_.OnCurrentChanged = [this](int index) { ShowCurrent(index); };
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (model_.Editing()) return;
        const int row = current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
        if (row != playlist_.ItemIndex() && row < playlist_.Count()) playlist_.SetItemIndex(row);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (model_.Editing()) return;
        const auto rows = selectionModel()->selectedRows();
        const int row = rows.isEmpty() ? -1 : rows.first().row();
        if (row != playlist_.ItemIndex() && row < playlist_.Count()) playlist_.SetItemIndex(row);
    });
}

void PlaylistListBox::ShowCurrent(int index)
{
    const QModelIndex wanted = index >= 0 ? model_.index(index) : QModelIndex();
    const auto rows = selectionModel()->selectedRows();
    const int shown = rows.isEmpty() ? -1 : rows.first().row();
    if (shown == index && selectionModel()->currentIndex() == wanted) return;
    if (index < 0) {
        selectionModel()->clear();
    } else {
        selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
        scrollTo(wanted);
    }
}

void PlaylistListBox::mousePressEvent(QMouseEvent* event)
{
    // Only the primary button picks an entry: the context menu acts on the current entry, not on
    // the one under a right-click.
    if (event->button() == Qt::LeftButton) {
        QListView::mousePressEvent(event);
    } else {
        setFocus(Qt::MouseFocusReason);
        event->accept();
    }
    ReportPress(event);
}

void PlaylistListBox::ReportPress(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(event->button(), p.x(), p.y());
}

void PlaylistListBox::mouseMoveEvent(QMouseEvent* event)
{
    // With a button held the view would choose each row the pointer passes over; the entry being
    // moved is the one pressed, and it stays the chosen one.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void PlaylistListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseReleaseEvent(event);
    else
        event->accept();
    const QPoint p = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(event->button(), p.x(), p.y());
    // The menu comes after the gesture it ends. Opened on the press, as X11 has it, it would take
    // the moves and the release: a right-button drag would move nothing, and a release over the
    // menu's item would delete the entry.
    if (event->button() == Qt::RightButton && OnContextMenu) OnContextMenu(event->globalPosition().toPoint());
}

void PlaylistListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt makes the second press of a double-click this event: it is a press all the same, so the
    // release after it measures from here and moves nothing.
    if (event->button() == Qt::LeftButton) {
        QListView::mouseDoubleClickEvent(event);
        if (OnDoubleClick) OnDoubleClick();
    } else {
        event->accept();
    }
    ReportPress(event);
}

void PlaylistListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!hasFocus()) return;
    const QModelIndex current = currentIndex();
    const QRect box = current.isValid() ? visualRect(current) : viewport()->rect();
    if (box.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(255, 255, 0), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

void PlaylistListBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The mouse's menu opens on the release (above); this one is the keyboard's menu key.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    if (OnContextMenu) OnContextMenu(event->globalPos());
}

QItemSelectionModel::SelectionFlags PlaylistListBox::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    // Once an entry is chosen one stays chosen: Ctrl would take the choice away from the chosen
    // entry, and a click on no entry would leave none chosen. A release chooses nothing: the press
    // did, and the release ends a gesture, maybe over another entry.
    if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (command & QItemSelectionModel::Deselect) return QItemSelectionModel::ClearAndSelect;
    return command;
}

}  // namespace rorizu::ui
