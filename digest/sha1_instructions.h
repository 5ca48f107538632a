// SHA-1 compression with the processor's own SHA instructions (x86 SHA
// extensions), several times faster than the portable compression.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gs {

// True when this processor runs the instructions Sha1CompressWithInstructions
// needs. Asked of the processor itself, so one program serves every machine.
bool ProcessorHasShaInstructions();

// Compresses block_count consecutive 64-byte message blocks into the chaining
// values hash (H0 to H4). Only to be called when ProcessorHasShaInstructions().
void Sha1CompressWithInstructions(uint32_t hash[5], const uint8_t* blocks, size_t block_count);

}  // namespace gs
