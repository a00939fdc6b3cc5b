// A name server that never answers, for host names under ".hang.test" (see
// hanging_resolver.cpp). Linux only.
#pragma once

namespace test_support {

// A host name whose lookup hangs.
inline constexpr const char* kHangingHost = "time.hang.test";
// How many such lookups have begun in this process.
int hanging_lookups_started();

}  // namespace test_support
