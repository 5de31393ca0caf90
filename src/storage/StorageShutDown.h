// The storage's part of the program's shut-down.
#pragma once

// Ends the storage controller (its backend and settings) and forgets the
// state of this run: the program's last step, once no store is left.
void shutDownStorage();
