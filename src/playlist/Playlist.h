#pragma once
#include <string>
#include <vector>

#include "platform/PlayerError.h"

namespace rorizu {

// A list given an index it does not hold.
class EListError : public PlayerError {
public:
    using PlayerError::PlayerError;
};

// Told of every change of the playlist, so that the visible list follows the store.
class PlaylistObserver {
public:
    virtual ~PlaylistObserver() = default;
    // Each change is announced before it is made and confirmed after, as list views want it.
    virtual void BeginInsert(int index) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(int index) = 0;
    virtual void EndRemove() = 0;
    // Many entries change at once (a load, a clear).
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void CurrentChanged(int index) = 0;
};

// The playlist: the shown names (the visible list) and the full paths (the hidden list), kept
// parallel because every edit goes through here. The current entry is the selected one, -1 for none.
//
// How the current entry moves: an insertion at or before it keeps the same entry current;
// deleting it leaves none current; deleting an entry before it keeps the same entry current.
class Playlist {
public:
    int Count() const { return static_cast<int>(paths_.size()); }
    int ItemIndex() const { return current_; }
    // -1 or an existing index; anything else raises "List index out of bounds (n)".
    void SetItemIndex(int index);

    const std::string& Shown(int index) const;
    const std::string& Path(int index) const;
    const std::vector<std::string>& Paths() const { return paths_; }

    void Append(std::string shown, std::string path);
    // An index equal to Count() appends.
    void Insert(int index, std::string shown, std::string path);
    void Delete(int index);
    void Clear();
    // Replaces every path and shown name, keeping the current index when it is still inside.
    void Replace(std::vector<std::string> shown, std::vector<std::string> paths);

    void SetObserver(PlaylistObserver* observer) { observer_ = observer; }

private:
    void CheckIndex(int index) const;
    void SetCurrent(int index);

    std::vector<std::string> shown_;
    std::vector<std::string> paths_;
    int current_ = -1;
    PlaylistObserver* observer_ = nullptr;
};

}  // namespace rorizu
