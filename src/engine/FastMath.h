#pragma once

#include <cmath>

namespace qx5
{

inline double fastTanh (double x) noexcept { return std::tanh (x); }
inline double fastSin (double x) noexcept { return std::sin (x); }

} // namespace qx5
