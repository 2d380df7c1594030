#pragma once

// Registers every window of the development tools with the shell's window registry (at
// start-up, with the other windows of the program).
void registerDevtoolsWindows();
