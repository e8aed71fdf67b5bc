#pragma once

namespace passgen {

// Overwrites the stack below the caller's frame and the vector registers,
// where making a password may have left copies of its characters: spilled
// lanes, locals of the functions it called, registers last used by the
// mapping. Called before the program waits for input, when a core dump or a
// snapshot of the process would otherwise save them.
void scrub_stack_and_registers();

}  // namespace passgen
