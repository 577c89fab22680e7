// Whether a hosted instrument is the sound source.
#pragma once

namespace zembrik2 {
class Zembrik2Processor;
}

namespace zembrik2ui {

// True when "source" selects the hosted plug-in and instrument slot 0 holds an instance.
bool synthIsSource(zembrik2::Zembrik2Processor& processor);

} // namespace zembrik2ui
