#pragma once
#include <cstdint>

namespace rorizu {

struct MemoryStatus {
    std::uint64_t totalPhysBytes = 0;  // total physical memory
    std::uint32_t memoryLoadPercent = 0;  // share of physical memory in use, 0..100
};

// Reads the machine's memory figures from the kernel.
MemoryStatus GlobalMemoryStatus();

}  // namespace rorizu
