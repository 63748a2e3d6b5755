/*
 * Keeps the names, the paths and the current index consistent through every edit, and reports each
 * edit to an observer if one is set. An edit checks its index first, announces itself, changes
 * both vectors, confirms, and only then reports a moved current entry, so the observer hears of an
 * index once the rows it refers to are in place.
 */
#include "playlist/Playlist.h"

namespace rorizu {

void Playlist::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void Playlist::SetCurrent(int index)
{
    // Setting the same index again is silent, so an observer that answers by setting it back does
    // not cause an endless exchange.
    if (current_ == index) return;
    current_ = index;
    if (observer_) observer_->CurrentChanged(index);
}

void Playlist::SetItemIndex(int index)
{
    if (index != -1) CheckIndex(index);
    SetCurrent(index);
}

const std::string& Playlist::Shown(int index) const
{
    CheckIndex(index);
    return shown_[static_cast<std::size_t>(index)];
}

const std::string& Playlist::Path(int index) const
{
    CheckIndex(index);
    return paths_[static_cast<std::size_t>(index)];
}

void Playlist::Append(std::string shown, std::string path)
{
    Insert(Count(), std::move(shown), std::move(path));
}

void Playlist::Insert(int index, std::string shown, std::string path)
{
    // Checked before the observer is told, so a bad index raises with no announced insertion left
    // unconfirmed.
    if (index != Count()) CheckIndex(index);
    if (observer_) observer_->BeginInsert(index);
    shown_.insert(shown_.begin() + index, std::move(shown));
    paths_.insert(paths_.begin() + index, std::move(path));
    if (observer_) observer_->EndInsert();
    // The same entry stays current when one is inserted at or before it.
    if (current_ >= index) SetCurrent(current_ + 1);
}

void Playlist::Delete(int index)
{
    CheckIndex(index);
    if (observer_) observer_->BeginRemove(index);
    shown_.erase(shown_.begin() + index);
    paths_.erase(paths_.begin() + index);
    // The index is changed directly rather than through SetCurrent, which would notify before
    // EndRemove. With entry 3 current, deleting entry 1 makes it 2, reported once the removal is
    // confirmed.
    const int before = current_;
    if (current_ == index) {
        current_ = -1;
    } else if (current_ > index) {
        --current_;
    }
    if (observer_) {
        observer_->EndRemove();
        if (current_ != before) observer_->CurrentChanged(current_);
    }
}

void Playlist::Clear()
{
    if (observer_) observer_->BeginReset();
    shown_.clear();
    paths_.clear();
    current_ = -1;
    if (observer_) {
        observer_->EndReset();
        observer_->CurrentChanged(-1);
    }
}

void Playlist::Replace(std::vector<std::string> shown, std::vector<std::string> paths)
{
    if (observer_) observer_->BeginReset();
    shown_ = std::move(shown);
    paths_ = std::move(paths);
    // Count() goes by the paths, so the names are fitted to them: missing ones become empty and
    // surplus ones are cut.
    shown_.resize(paths_.size());
    if (current_ >= Count()) current_ = -1;
    if (observer_) {
        observer_->EndReset();
        // Reported even when the index is unchanged, because a different entry may now stand
        // there.
        observer_->CurrentChanged(current_);
    }
}

}  // namespace rorizu
