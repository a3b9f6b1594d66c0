#pragma once

#include "app/far-hand-client/implementation/informers/info_data.h"

namespace vuri {
namespace farhand {

// The client's version: major, minor, patch, build.
inline constexpr Version kClientVersion = {3, 0, 22, 4113};
inline constexpr const char kApplicationName[] = "FarhandClient";

}  // namespace farhand
}  // namespace vuri
