#pragma once
#include <cstdint>

namespace rorizu {

// The hidden position store: minimum 0, a maximum holding the track length and a position holding
// the shown position, in milliseconds. Every write is clamped into 0 .. maximum.
class PositionStore {
public:
    std::int32_t Min() const { return 0; }
    std::int32_t Max() const { return max_; }
    std::int32_t Position() const { return position_; }

    // A maximum below the minimum is ignored; otherwise the position is clamped into the new range.
    void SetMax(std::int32_t max)
    {
        if (max < 0) return;
        max_ = max;
        if (position_ > max_) position_ = max_;
    }
    void SetPosition(std::int32_t position) { position_ = position < 0 ? 0 : (position > max_ ? max_ : position); }

private:
    std::int32_t max_ = 10;
    std::int32_t position_ = 0;
};

}  // namespace rorizu
