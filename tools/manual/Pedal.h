#pragma once

#include "Svg.h"

#include <array>

namespace qx5::manual
{

// A control of the pedal: its parameter and what the face and the manual call it.
struct Control
{
    const char* parameterId;
    const char* name;     // the face's word for it
    const char* partName; // as the pedal's picture names it
    const char* anchor;   // the manual's section on it
};

// The eight controls in the parameters' order.
extern const std::array<Control, 8> kControls;

// A fresh pedal as the editor draws it, at twice its size, with every control and light marked
// and named where the editor puts it.
MarkedPicture markedPedal();

} // namespace qx5::manual
