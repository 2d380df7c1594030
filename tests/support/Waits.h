#pragma once

// How long a test waits for what the program, the server or the job runner brings about:
// long enough for a busy two-core machine. Every wait ends as soon as its condition holds.
constexpr int kConditionWaitMs = 60000;
