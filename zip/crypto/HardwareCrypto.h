// Choice between the CPU's crypto extensions (AES-NI, SHA) and the portable
// code. Both give identical results; the switch exists so that tests and
// benchmarks can run the portable code on a machine that has the extensions.
#pragma once

namespace zip {

// True by default. Objects pick their path when they are keyed or begun, so
// flipping the switch never changes an object in use.
void SetHardwareCryptoAllowed(bool allowed);

bool UseAesNi();
bool UseShaNi();

}  // namespace zip
