#pragma once
#include "RadioServers.h"
#include "TestKit.h"

namespace rorizu::test {

// A set of radio servers of the test's own, in a temporary folder: killed and started again by the
// test while the shared ones serve the tests beside it.
struct OwnRadioServers {
    TempDir dir{"rorizu-radio"};
    RadioServers servers{dir.path().string()};
};

}  // namespace rorizu::test
