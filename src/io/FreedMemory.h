#pragma once

namespace dravolin {

// Whether the memory the program frees stays with it for the next buffers it asks for, or goes
// back to the system as it is freed. Kept from the program's start: the kernel clears every page
// of fresh memory (here about 1.3 ms a megabyte), and a large picture's work frees and asks
// again for buffers of the same few sizes many times.
void KeepFreedMemory(bool keep);

// Gives what the program has freed and kept back to the system: for when a large document has
// gone.
void ReturnFreedMemory();

} // namespace dravolin
