#pragma once
// Builders of the band helper's table groups. Each returns a fresh group
// object filled from the constant rows; the accessors keep the one the first
// call builds. Declared here so benchmarks can time a build.

#include "BandHelper.h"

namespace BandHelperGroups {

CBandHelper BuildChannelGroup();
CBandHelper BuildRasterGroup();
// Only in the utility library's build.
CBandHelper BuildBandwidthGroup();

}  // namespace BandHelperGroups
