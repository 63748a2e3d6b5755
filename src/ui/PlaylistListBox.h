#pragma once
#include <QAbstractListModel>
#include <QListView>
#include <functional>

#include "playlist/Playlist.h"

namespace rorizu::ui {

// Shows the playlist store's shown names. Every edit goes through the store; this model only
// follows it, so the visible list and the paths can never drift apart.
class PlaylistModel : public QAbstractListModel, public PlaylistObserver {
public:
    explicit PlaylistModel(Playlist& playlist, QObject* parent);
    ~PlaylistModel() override;

    int rowCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void BeginInsert(int index) override;
    void EndInsert() override;
    void BeginRemove(int index) override;
    void EndRemove() override;
    void BeginReset() override;
    void EndReset() override;
    void CurrentChanged(int index) override;

    // True while the store changes its entries. The view moves its own selection then (it picks
    // a neighbour of a removed selected row); that is not the user's choice and must not reach the
    // store, which decides its current entry itself.
    bool Editing() const { return editing_; }

    std::function<void(int)> OnCurrentChanged;

private:
    void EditDone();

    Playlist& playlist_;
    bool editing_ = false;
};

// ListBox1: the visible list. One selected entry, which is the store's current entry. Reports
// presses after the list has handled them (so a press has already made its entry current), and
// releases, in its own client coordinates. The second press of a double-click is a press too.
// While a button is held the list does nothing: a reorder gesture owns the pointer until the
// release, and the context menu comes with the right button's release.
class PlaylistListBox : public QListView {
public:
    PlaylistListBox(Playlist& playlist, QWidget* parent);

    std::function<void(Qt::MouseButton, int x, int y)> OnMouseDown;
    std::function<void(Qt::MouseButton, int x, int y)> OnMouseUp;
    std::function<void()> OnDoubleClick;
    std::function<void(QPoint globalPos)> OnContextMenu;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    void startDrag(Qt::DropActions) override {}
    // The list's style draws no focus of its own: a dotted frame marks the current entry while the
    // list has the keyboard focus.
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowCurrent(int index);
    void ReportPress(QMouseEvent* event);

    Playlist& playlist_;
    PlaylistModel model_;
};

}  // namespace rorizu::ui
