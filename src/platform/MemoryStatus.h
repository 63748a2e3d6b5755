#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace rorizu {

struct MemoryStatus {
    std::uint64_t totalPhysBytes = 0;     // total physical memory
    std::uint32_t memoryLoadPercent = 0;  // share of physical memory in use, 0..100
};

// Reads the machine's memory figures from the kernel.
MemoryStatus GlobalMemoryStatus();

// The figures from the text of /proc/meminfo; nothing when it lacks a usable total or any measure
// of free memory.
std::optional<MemoryStatus> ParseMeminfo(std::string_view text);

}  // namespace rorizu
