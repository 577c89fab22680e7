// Creation of the objects behind the flat interface.
#pragma once

namespace zembrik::dsp {

// Nothing may unwind through the C interface: an allocation failure here ends the process.
template <typename Object>
Object* newObject() noexcept
{
    return new Object{};
}

} // namespace zembrik::dsp
